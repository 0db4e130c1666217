#include "GitCore/git/Branch.h"
#include "GitCore/history/CommitRowItemSequence.h"
#include "GitCore/history/CommitSequence.h"
#include "tests/GitCore/HistoryFixture.h"
#include "tests/common/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace vantry;

namespace {

using vantry::test::S;

// main is two commits ahead of and one behind the local branch "upstream"
// that it tracks.
class AheadBehindFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    base = repo.commitFile(S("f.txt"), S("0"), S("base"));
    repo.git({S("branch"), S("upstream")});
    repo.git({S("branch"), S("untracked")});
    ahead1 = repo.commitFile(S("f.txt"), S("1"), S("ahead 1"));
    ahead2 = repo.commitFile(S("f.txt"), S("2"), S("ahead 2"));
    repo.git({S("checkout"), S("-q"), S("upstream")});
    behind = repo.commitFile(S("g.txt"), S("1"), S("behind"));
    repo.git({S("checkout"), S("-q"), S("main")});
    repo.git({S("branch"), S("--set-upstream-to=upstream"), S("main")});
    repository = Repository::make(repo.url(), false);
    ASSERT_TRUE(repository);
  }

  // The marks of every commit of the history, by SHA; `reversed` feeds the
  // rows oldest first.
  QHash<QString, CommitAheadBehindStatus> marks(const Branch& branch, bool reversed = false) {
    auto walk = std::make_shared<RevWalk>(repository);
    auto commits =
        CommitSequence::make(walk, Source::referenceNames({S("refs/heads/main"), S("refs/heads/upstream")}),
                             CommitSequence::kHistorySorting);
    QStringList shas;
    while (std::optional<Commit> commit = commits->next()) shas.append(commit->oid().rawValue());
    if (reversed) std::reverse(shas.begin(), shas.end());
    CommitRowItemSequence rows(std::make_shared<test::ListedCommits>(repository, shas), nullptr, true,
                               repository, SelectedSourceItem(branch));
    QHash<QString, CommitAheadBehindStatus> result;
    while (std::shared_ptr<CommitRowItem> row = rows.next())
      result.insert(row->sha(), row->aheadBehindStatus());
    return result;
  }

  test::GitRepo repo;
  QString base, ahead1, ahead2, behind;
  std::shared_ptr<Repository> repository;
};

}  // namespace

TEST_F(AheadBehindFixture, MarksTheExclusiveCommitsOfEachSideInAnyRowOrder) {
  for (bool reversed : {false, true}) {
    SCOPED_TRACE(reversed);
    const auto result = marks(Branch(repository, S("main"), false), reversed);
    ASSERT_EQ(result.size(), 4);
    EXPECT_EQ(result.value(ahead1), CommitAheadBehindStatus::ahead);
    EXPECT_EQ(result.value(ahead2), CommitAheadBehindStatus::ahead);
    EXPECT_EQ(result.value(behind), CommitAheadBehindStatus::behind);
    EXPECT_EQ(result.value(base), CommitAheadBehindStatus::neither);
  }
}

TEST_F(AheadBehindFixture, BranchesWithoutAComparisonMarkNothing) {
  repo.git({S("update-ref"), S("refs/remotes/origin/main"), ahead2});
  repo.git({S("branch"), S("same"), S("upstream")});
  repo.git({S("branch"), S("--set-upstream-to=upstream"), S("same")});
  struct Case {
    const char* name;
    Branch branch;
    bool hasChecker;
  };
  const std::vector<Case> cases = {
      {"no tracked branch", Branch(repository, S("untracked"), false), false},
      {"remote branch", Branch(repository, S("origin/main"), true), false},
      {"equal to its tracked branch", Branch(repository, S("same"), false), true},
  };
  for (const auto& [name, branch, hasChecker] : cases) {
    SCOPED_TRACE(name);
    test::LogCapture log;
    EXPECT_EQ(bool(AheadBehindChecker::make(branch, repository)), hasChecker);
    for (CommitAheadBehindStatus status : marks(branch)) EXPECT_EQ(status, CommitAheadBehindStatus::neither);
  }
}
