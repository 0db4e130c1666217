#include "GitCore/git/Branch.h"
#include "GitCore/history/CommitRowItemSequence.h"
#include "GitCore/history/CommitSequence.h"
#include "tests/GitCore/HistoryFixture.h"
#include "tests/common/TestSupport.h"

#include <QFile>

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

namespace {

// A clone two commits deep of a history whose main runs c1 to c6 and whose
// "old" branch left it at c1; its branches compare with what they track as
// the cases below need.
class ShallowAheadBehindFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    c1 = origin.commitFile(S("f.txt"), S("1"), S("c1"));
    for (int i = 2; i <= 5; ++i)
      origin.commitFile(S("f.txt"), QString::number(i), S("c") + QString::number(i));
    origin.git({S("checkout"), S("-q"), S("-b"), S("old"), c1});
    origin.commitFile(S("g.txt"), S("old"), S("o1"));
    origin.git({S("checkout"), S("-q"), S("main")});
    clone.git(
        {S("clone"), S("-q"), S("--no-single-branch"), S("--depth"), S("2"), origin.url().toString(), S(".")},
        nullptr, clone.path());
    origin.commitFile(S("f.txt"), S("6"), S("c6"));
    clone.git({S("fetch"), S("-q"), S("origin")});
    // main stays at c5, behind.
    clone.git({S("branch"), S("-q"), S("--track"), S("equal"), S("origin/main")});
    clone.git({S("checkout"), S("-q"), S("-b"), S("ahead"), S("--track"), S("origin/main")});
    clone.commitFile(S("h.txt"), S("ahead"), S("a1"));
    clone.git({S("checkout"), S("-q"), S("-b"), S("both"), S("main")});
    clone.git({S("branch"), S("-q"), S("--set-upstream-to=origin/main")});
    clone.commitFile(S("h.txt"), S("both"), S("b1"));
    clone.git({S("branch"), S("-q"), S("beyond"), S("origin/main")});
    clone.git({S("branch"), S("-q"), S("--set-upstream-to=origin/old"), S("beyond")});
    ASSERT_TRUE(clone.git({S("rev-parse"), S("--is-shallow-repository")}) == S("true"));
    repository = Repository::make(clone.url(), false);
    ASSERT_TRUE(repository);
  }

  // git's marks of the branch against its tracked branch, by SHA.
  QHash<QString, CommitAheadBehindStatus> gitMarks(const QString& branch, const QString& upstream) {
    QHash<QString, CommitAheadBehindStatus> result;
    const QString listed = clone.git({S("rev-list"), S("--left-right"), branch + S("...") + upstream});
    for (const QString& line : listed.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
      result.insert(line.mid(1), line.startsWith(QLatin1Char('<')) ? CommitAheadBehindStatus::ahead
                                                                   : CommitAheadBehindStatus::behind);
    return result;
  }

  // Our marks of every commit of the history of the branch and its tracked
  // branch, by SHA.
  QHash<QString, CommitAheadBehindStatus> marks(const QString& branch, const QString& upstream) {
    auto walk = std::make_shared<RevWalk>(repository);
    auto commits = CommitSequence::make(
        walk, Source::referenceNames({S("refs/heads/") + branch, S("refs/remotes/") + upstream}),
        CommitSequence::kHistorySorting);
    QStringList shas;
    while (std::optional<Commit> commit = commits->next()) shas.append(commit->oid().rawValue());
    CommitRowItemSequence rows(std::make_shared<test::ListedCommits>(repository, shas), nullptr, true,
                               repository, SelectedSourceItem(Branch(repository, branch, false)));
    QHash<QString, CommitAheadBehindStatus> result;
    while (std::shared_ptr<CommitRowItem> row = rows.next())
      result.insert(row->sha(), row->aheadBehindStatus());
    return result;
  }

  test::GitRepo origin;
  test::GitRepo clone{false};
  QString c1;
  std::shared_ptr<Repository> repository;
};

qsizetype countOf(const QHash<QString, CommitAheadBehindStatus>& marks, CommitAheadBehindStatus status) {
  return std::count(marks.begin(), marks.end(), status);
}

}  // namespace

// The roots of a shallow clone end both sides' walks, as git ends them.
TEST_F(ShallowAheadBehindFixture, MarksWhatGitCountsOnAShallowClone) {
  struct Case {
    const char* branch;
    const char* upstream;
    qsizetype ahead;
    qsizetype behind;
  };
  const std::vector<Case> cases = {
      {"ahead", "origin/main", 1, 0},
      {"main", "origin/main", 0, 1},
      {"both", "origin/main", 1, 1},
      {"equal", "origin/main", 0, 0},
      // They part below the clone's depth: c6, c5 and c4 against o1 and c1.
      {"beyond", "origin/old", 3, 2},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.branch);
    const QHash<QString, CommitAheadBehindStatus> expected = gitMarks(S(test.branch), S(test.upstream));
    ASSERT_EQ(countOf(expected, CommitAheadBehindStatus::ahead), test.ahead);
    ASSERT_EQ(countOf(expected, CommitAheadBehindStatus::behind), test.behind);
    const QHash<QString, CommitAheadBehindStatus> result = marks(S(test.branch), S(test.upstream));
    EXPECT_GE(result.size(), expected.size());
    for (auto it = result.begin(); it != result.end(); ++it)
      EXPECT_EQ(it.value(), expected.value(it.key(), CommitAheadBehindStatus::neither))
          << it.key().toStdString();
  }
}

// Only the commits the shallow file names lack their parents: a parent
// missing anywhere else still fails the walks that reach it.
TEST_F(ShallowAheadBehindFixture, AParentMissingBelowACommitNotListedMarksNothing) {
  const QString rootsFile = clone.filePath(S(".git/shallow"));
  QFile roots(rootsFile);
  ASSERT_TRUE(roots.open(QIODevice::ReadOnly));
  const QByteArray mainRoot = clone.git({S("rev-parse"), S("origin/main~2")}).toLatin1();
  QByteArray kept;
  for (const QByteArray& line : roots.readAll().split('\n'))
    if (!line.isEmpty() && line != mainRoot) kept += line + '\n';
  roots.close();
  ASSERT_TRUE(roots.open(QIODevice::WriteOnly | QIODevice::Truncate));
  roots.write(kept);
  roots.close();

  test::LogCapture log;
  for (CommitAheadBehindStatus status : marks(S("both"), S("origin/main")))
    EXPECT_EQ(status, CommitAheadBehindStatus::neither);
}

// A branch's count against what it tracks, and the repository's of any two
// commits, are git's on a shallow clone, also where the two part below its
// depth.
TEST_F(ShallowAheadBehindFixture, CountsWhatGitCountsOnAShallowClone) {
  struct Case {
    const char* left;
    const char* right;
    // The left side is a local branch that tracks the right one.
    bool tracks;
  };
  const std::vector<Case> cases = {
      {"ahead", "origin/main", true},   {"main", "origin/main", true},  {"both", "origin/main", true},
      {"equal", "origin/main", true},   {"beyond", "origin/old", true}, {"origin/old", "origin/main", false},
      {"origin/main~2", "main", false},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(std::string(test.left) + "..." + test.right);
    const QStringList counted =
        clone.git({S("rev-list"), S("--left-right"), S("--count"), S(test.left) + S("...") + S(test.right)})
            .split(QLatin1Char('\t'));
    ASSERT_EQ(counted.size(), 2);
    const std::pair<size_t, size_t> expected(counted[0].toULongLong(), counted[1].toULongLong());
    const auto commit = [&](const char* revision) {
      return *OID::fromUnsafeRawValue(clone.git({S("rev-parse"), S(revision)}));
    };
    EXPECT_EQ(repository->aheadBehind(commit(test.left), commit(test.right)), expected);
    if (test.tracks) {
      EXPECT_EQ(Branch(repository, S(test.left), false).aheadBehind(), expected);
    }
  }
  // Where they part below the depth, git counts c6, c5 and c4 against o1
  // and c1.
  EXPECT_EQ(Branch(repository, S("beyond"), false).aheadBehind(), std::make_pair(size_t(3), size_t(2)));
}
