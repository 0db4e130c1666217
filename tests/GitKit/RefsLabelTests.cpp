/*
 * Checks which reference names a label shows for a commit. One repository gets two commits with
 * branches, tags and a remote-tracking branch spread over them, and each case asks for one kind at
 * one commit and compares the sorted names. A label outside a repository window has no names and
 * is hidden.
 */
#include "GitCore/git/Repository.h"
#include "GitKit/refs/RefsLabel.h"
#include "tests/GitCore/GitFixture.h"

#include <gtest/gtest.h>

using namespace vantry;
using Kind = RefsLabel::Kind;

TEST(RefsLabel, NamesTheReferencesOfItsKindThatLeadToTheCommit) {
  test::GitRepo repo;
  const QString first =
      repo.commitFile(QStringLiteral("a.txt"), QStringLiteral("one\n"), QStringLiteral("one"));
  const QString second =
      repo.commitFile(QStringLiteral("a.txt"), QStringLiteral("two\n"), QStringLiteral("two"));
  repo.git({QStringLiteral("branch"), QStringLiteral("zeta")});
  repo.git({QStringLiteral("branch"), QStringLiteral("alpha"), first});
  repo.git({QStringLiteral("tag"), QStringLiteral("light")});
  // An annotated tag's reference points to a tag object, not to the commit, so the lookup has to
  // follow it to `first` to find a match.
  repo.git({QStringLiteral("tag"), QStringLiteral("-a"), QStringLiteral("annotated"), QStringLiteral("-m"),
            QStringLiteral("a"), first});
  // Writes the remote-tracking branch directly, so no remote has to exist or be fetched from.
  repo.git({QStringLiteral("update-ref"), QStringLiteral("refs/remotes/origin/main"), second});
  repo.git({QStringLiteral("symbolic-ref"), QStringLiteral("refs/remotes/origin/HEAD"),
            QStringLiteral("refs/remotes/origin/main")});
  const std::shared_ptr<Repository> repository = Repository::make(repo.url(), false);
  ASSERT_NE(repository, nullptr);
  // The name of the initial branch depends on the Git configuration, so it is asked for rather
  // than assumed.
  const QString head =
      repo.git({QStringLiteral("rev-parse"), QStringLiteral("--abbrev-ref"), QStringLiteral("HEAD")});

  struct Case {
    const char* name;
    Kind kind;
    QString commit;
    QStringList names;
  };
  const std::vector<Case> cases = {
      {"local branches, sorted", Kind::localBranch, second, QStringList{head, QStringLiteral("zeta")}},
      {"a branch elsewhere", Kind::localBranch, first, QStringList{QStringLiteral("alpha")}},
      {"remote-tracking, without the remote's HEAD", Kind::remoteBranch, second,
       QStringList{QStringLiteral("origin/main")}},
      {"no remote-tracking branch there", Kind::remoteBranch, first, QStringList{}},
      {"a lightweight tag", Kind::tag, second, QStringList{QStringLiteral("light")}},
      {"an annotated tag, by its commit", Kind::tag, first, QStringList{QStringLiteral("annotated")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QStringList expected = c.names;
    // That name may sort before or after zeta, so the expected list is put in order here.
    expected.sort();
    EXPECT_EQ(RefsLabel::referenceNames(c.kind, *repository, *OID::fromRawValue(c.commit)), expected);
  }
}

TEST(RefsLabel, OutsideARepositoryWindowItShowsNothing) {
  test::GitRepo repo;
  const QString commit =
      repo.commitFile(QStringLiteral("a.txt"), QStringLiteral("one\n"), QStringLiteral("one"));
  TagLabel label;
  label.setOid(OID::fromRawValue(commit));
  EXPECT_TRUE(label.names().isEmpty());
  EXPECT_TRUE(label.isHidden());
}
