#include "GitCore/git/ReferenceCommit.h"
#include "GitCore/git/Repository.h"
#include "GitCore/git/Tag.h"
#include "GitCore/repository/ReferenceManager.h"
#include "GitCore/repository/RepositoryControllerState.h"
#include "tests/GitCore/GitFixture.h"

#include <gtest/gtest.h>

using namespace vantry;

namespace {

QString S(const char* text) { return QString::fromUtf8(text); }

QStringList sorted(QStringList list) {
  list.sort();
  return list;
}

QStringList tagNames(const QList<Tag>& tags) {
  QStringList names;
  for (const Tag& tag : tags) names.append(tag.name());
  return names;
}

// Branch names by the commit they are mapped to, as sorted text.
QStringList mapped(const QHash<OID, QList<Branch>>& map) {
  QStringList entries;
  for (auto it = map.cbegin(); it != map.cend(); ++it)
    for (const Branch& branch : it.value())
      entries.append(it.key().rawValue() + QLatin1Char(' ') + branch.name());
  entries.sort();
  return entries;
}

}  // namespace

// The reference state read in one pass agrees with looking every reference
// up by name, for packed and loose references, remote branches, annotated
// tags, a tag of a tree and names that differ only in case.
TEST(ReferenceListing, OnePassAgreesWithLookingEachReferenceUp) {
  test::GitRepo repo;
  const QString first = repo.commitFile(S("a.txt"), S("1\n"), S("one"));
  const QString second = repo.commitFile(S("a.txt"), S("2\n"), S("two"));
  for (const char* tag : {"v10", "beta", "Beta"}) repo.git({S("tag"), S(tag), first});
  repo.git({S("tag"), S("-a"), S("-m"), S("release"), S("release/1.0"), second});
  repo.git({S("tag"), S("-a"), S("-m"), S("tree"), S("tree-tag"), S("HEAD^{tree}")});
  repo.git({S("branch"), S("team/packed"), first});
  repo.git({S("update-ref"), S("refs/remotes/origin/main"), first});
  repo.git({S("pack-refs"), S("--all")});
  repo.git({S("branch"), S("team/loose"), second});
  repo.git({S("tag"), S("alpha"), second});
  repo.git({S("update-ref"), S("refs/remotes/origin/topic"), second});

  const std::shared_ptr<Repository> repository = Repository::make(repo.url(), false);
  ASSERT_TRUE(repository);
  const RepositoryControllerState snapshot = RepositoryControllerState::build(repository);
  const ReferenceManagerState state = ReferenceManager::computeState(
      repository, ReferenceManagerInputState(snapshot), ReferenceManagerState(), false);

  EXPECT_EQ(tagNames(state.tags), tagNames(repository->tags()));
  EXPECT_EQ(tagNames(state.tags),
            QStringList({S("alpha"), S("Beta"), S("beta"), S("release/1.0"), S("tree-tag"), S("v10")}));
  QStringList tagged;
  for (auto it = state.commitToTags.cbegin(); it != state.commitToTags.cend(); ++it)
    for (const Tag& tag : it.value()) tagged.append(it.key().rawValue() + QLatin1Char(' ') + tag.name());
  tagged.sort();
  EXPECT_EQ(tagged, sorted(QStringList({first + S(" Beta"), first + S(" beta"), first + S(" v10"),
                                        second + S(" alpha"), second + S(" release/1.0")})));

  for (const auto& [branches, map] : {std::pair{&state.localBranches, &state.commitToLocalBranches},
                                      std::pair{&state.remoteBranches, &state.commitToRemoteBranches}}) {
    QHash<OID, QList<Branch>> expected;
    for (const Branch& branch : *branches)
      if (const std::optional<Commit> commit = commitOfReference(*repository, branch.fullName()))
        expected[commit->oid()].append(branch);
    EXPECT_EQ(mapped(*map), mapped(expected));
  }
  EXPECT_EQ(mapped(state.commitToRemoteBranches),
            sorted(QStringList({first + S(" origin/main"), second + S(" origin/topic")})));
  ASSERT_TRUE(snapshot.localState.contains(S("team/packed")) &&
              snapshot.localState.contains(S("team/loose")));
  EXPECT_EQ(snapshot.localState.find(S("team/packed"))->rawValue(), first);
  EXPECT_EQ(snapshot.localState.find(S("team/loose"))->rawValue(), second);
  EXPECT_EQ(snapshot.tagState.size(), 6);
}

// An annotated tag of a blob or a tree (a project's signing key is kept so)
// is a tag like any other: listed, outside the commit map. Nothing is logged
// as an error for it, nor for a lightweight tag of a blob, however often the
// references are read.
TEST(ReferenceListing, TagsThatLeadToNoCommitAreListedQuietly) {
  test::GitRepo repo;
  const QString commit = repo.commitFile(S("a.txt"), S("1\n"), S("one"));
  repo.git({S("tag"), S("v1"), commit});
  repo.git({S("tag"), S("-a"), S("-m"), S("key"), S("signing-key"), S("HEAD:a.txt")});
  repo.git({S("tag"), S("light-blob"), S("HEAD:a.txt")});
  repo.git({S("tag"), S("-a"), S("-m"), S("tree"), S("tree-tag"), S("HEAD^{tree}")});

  test::LogCapture log;
  const std::shared_ptr<Repository> repository = Repository::make(repo.url(), false);
  ASSERT_TRUE(repository);
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    const RepositoryControllerState snapshot = RepositoryControllerState::build(repository);
    const ReferenceManagerState state = ReferenceManager::computeState(
        repository, ReferenceManagerInputState(snapshot), ReferenceManagerState(), false);
    EXPECT_EQ(tagNames(state.tags), QStringList({S("signing-key"), S("tree-tag"), S("v1")}));
    ASSERT_EQ(state.commitToTags.size(), 1);
    EXPECT_EQ(tagNames(state.commitToTags.value(*OID::fromRawValue(commit))), QStringList({S("v1")}));
  }
  EXPECT_EQ(log.errors(), std::vector<QString>());
  EXPECT_EQ(log.libgitErrors(), std::vector<QString>());
}
