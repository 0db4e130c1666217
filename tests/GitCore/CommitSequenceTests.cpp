/*
 * Reads commits out of a repository with four linear commits through CommitSequence, which starts
 * a RevWalk from a Source and yields commits until the walk ends. The walk is shared by the
 * sequences made from it, so making a new one ends what an earlier one could still give. The tests
 * compare drained ids with the list recorded while committing.
 */
#include "GitCore/history/CommitSequence.h"
#include "tests/GitCore/HistoryFixture.h"
#include "tests/common/TestSupport.h"

#include <gtest/gtest.h>

using namespace vantry;

namespace {

using vantry::test::S;

class CommitSequenceFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int i = 1; i <= 4; ++i) {
      // Prepending leaves the newest commit first, the order the walk gives: index 0 is "commit 4"
      // and index 3 is "commit 1".
      linear.prepend(repo.commitFile(S("f.txt"), QString::number(i), QStringLiteral("commit %1").arg(i)));
    }
    repository = Repository::make(repo.url(), false);
    ASSERT_TRUE(repository);
    walk = std::make_shared<RevWalk>(repository);
  }

  // Uses the sequence up: a later next() on it gives nothing.
  static QStringList drain(CommitSequence& sequence) {
    QStringList shas;
    while (std::optional<Commit> commit = sequence.next()) shas.append(commit->oid().rawValue());
    return shas;
  }

  OID oid(qsizetype index) const { return *OID::fromUnsafeRawValue(linear[index]); }

  test::GitRepo repo;
  QStringList linear;  // newest first
  std::shared_ptr<Repository> repository;
  std::shared_ptr<RevWalk> walk;
};

}  // namespace

TEST_F(CommitSequenceFixture, ReadsTheWalkToItsEndAndStaysThere) {
  auto sequence =
      CommitSequence::make(walk, Source::referenceNames({S("HEAD")}), CommitSequence::kHistorySorting);
  ASSERT_TRUE(sequence);
  EXPECT_EQ(drain(*sequence), linear);
  // Asking again after the end is allowed and still gives nothing.
  EXPECT_FALSE(sequence->next());
  EXPECT_FALSE(sequence->isEmpty());
}

TEST_F(CommitSequenceFixture, SourcesWithoutStartingPointsGiveNothing) {
  const std::vector<std::pair<const char*, Source>> cases = {
      {"no ids", Source::oids({})},
      {"unknown names", Source::referenceNames({S("refs/heads/missing"), S("refs/tags/missing")})},
  };
  for (const auto& [name, source] : cases) {
    SCOPED_TRACE(name);
    test::LogCapture log;
    auto sequence = CommitSequence::make(walk, source, CommitSequence::kHistorySorting);
    // Having nothing to start from is not a failure to make the sequence; it just ends at once.
    ASSERT_TRUE(sequence);
    EXPECT_FALSE(sequence->next());
    EXPECT_FALSE(sequence->isEmpty());
  }
}

TEST_F(CommitSequenceFixture, SecondSequenceTakesTheWalkOver) {
  auto first = CommitSequence::make(walk, Source::oids({oid(0)}), CommitSequence::kHistorySorting);
  ASSERT_TRUE(first);
  ASSERT_TRUE(first->next());
  auto second = CommitSequence::make(walk, Source::oids({oid(2)}), CommitSequence::kHistorySorting);
  ASSERT_TRUE(second);
  // Three commits were still ahead of the first sequence, but the walk now belongs to the second,
  // which starts at index 2 and gives the last two commits.
  EXPECT_FALSE(first->next());
  EXPECT_EQ(drain(*second), linear.mid(2));
}

TEST_F(CommitSequenceFixture, SkipConsumesUpToAndIncludingTheGivenId) {
  struct Case {
    const char* name;
    std::optional<qsizetype> past;  // index into the history; none: an id the walk never gives
    QStringList rest;
  };
  const std::vector<Case> cases = {
      {"first", 0, linear.mid(1)},
      {"middle", 2, linear.mid(3)},
      {"never walked", std::nullopt, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto sequence = CommitSequence::make(walk, Source::oids({oid(0)}), CommitSequence::kHistorySorting);
    ASSERT_TRUE(sequence);
    // The zero id never turns up, so the skip runs to the end of the walk and leaves nothing to
    // drain.
    sequence->skip(c.past ? oid(*c.past) : OID::zero());
    EXPECT_EQ(drain(*sequence), c.rest);
  }
}

TEST_F(CommitSequenceFixture, AllBranchesAndTagsIncludesRemoteTrackingBranches) {
  const QString tree = repo.git({S("rev-parse"), linear[0] + S("^{tree}")});
  // commit-tree creates a commit without parents and without a ref, so the remote-tracking ref set
  // next is the one way to reach it.
  const QString remoteOnly = repo.git({S("commit-tree"), tree, S("-m"), S("remote only")});
  repo.git({S("update-ref"), S("refs/remotes/origin/other"), remoteOnly});
  auto sequence = CommitSequence::make(walk);
  ASSERT_TRUE(sequence);
  EXPECT_TRUE(drain(*sequence).contains(remoteOnly));
}
