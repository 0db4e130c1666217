/*
 * Checks how the progress of a rebase is read and put into words, in three steps: the summary text
 * from a state filled in by hand, the state from progress files written by hand, and both trackers
 * of an opened repository on a rebase that git has really stopped. The first two need no running
 * rebase, which lets them cover incomplete and malformed input. The last one shows that the pieces
 * work together.
 */
#include "GitCore/git/Repository.h"
#include "GitCore/repository/RebaseTracker.h"
#include "GitCore/repository/ReferenceManager.h"
#include "GitCore/repository/SummaryTracker.h"
#include "tests/GitCore/RepositoryControllerFixture.h"

#include <gtest/gtest.h>

using namespace vantry;
using vantry::test::GitRepo;
using vantry::test::OpenedRepository;

TEST(RebaseTracker, SummaryTexts) {
  RebaseTrackerState state;
  // A fresh state is inactive and has no summary at all, rather than an empty one.
  EXPECT_EQ(state.summary(), std::nullopt);
  state.isActive = true;
  // Active but without names or numbers, the state falls back to the general text.
  EXPECT_EQ(state.summary(), QString::fromUtf8("Rebasing\u2026"));
  state.headName = QStringLiteral("dev");
  state.ontoName = QStringLiteral("main");
  state.next = 1;
  state.last = 3;
  EXPECT_EQ(state.summary(), QStringLiteral("Rebasing dev onto main(1 of 3)"));
}

TEST(RebaseTracker, ProgressFilesAreReadInOrder) {
  GitRepo repo;
  const QString first =
      repo.commitFile(QStringLiteral("a.txt"), QStringLiteral("a\n"), QStringLiteral("first"));
  repo.git({QStringLiteral("branch"), QStringLiteral("dev")});
  const auto repository = Repository::make(repo.url(), false);
  RebaseTrackerInputState input{RepositoryControllerState::build(repository), ReferenceManagerState()};
  // No rebase is running, so the state is set by hand. Only the files written below then decide
  // the outcome.
  input.repositoryState.repositoryState = RepositoryState::rebaseMerge;
  input.referenceState.commitToLocalBranches.insert(*OID::fromRawValue(first),
                                                    {Branch(repository, QStringLiteral("dev"), false)});

  // The repository state alone is not enough: without progress files the answer is inactive.
  EXPECT_EQ(RebaseTracker::stateFromProgressFiles(repository, input), RebaseTrackerState::inactive());
  repo.writeFile(QStringLiteral(".git/rebase-merge/msgnum"), QStringLiteral("3\n"));
  // Written without a line end, unlike msgnum, so both forms must parse.
  repo.writeFile(QStringLiteral(".git/rebase-merge/end"), QStringLiteral("5"));
  repo.writeFile(QStringLiteral(".git/rebase-merge/head-name"), QStringLiteral("refs/heads/dev\n"));
  RebaseTrackerState state = RebaseTracker::stateFromProgressFiles(repository, input);
  EXPECT_EQ(state.next, 3);
  EXPECT_EQ(state.last, 5);
  // The refs/heads/ prefix and the line end are gone from the name.
  EXPECT_EQ(state.headName, QStringLiteral("dev"));
  EXPECT_EQ(state.ontoName, QStringLiteral("HEAD"));
  EXPECT_TRUE(state.isActive);

  repo.writeFile(QStringLiteral(".git/rebase-merge/end"), QStringLiteral("x"));
  state = RebaseTracker::stateFromProgressFiles(repository, input);
  // Text that is no number reads as -1, and that alone makes the state inactive, since msgnum and
  // head-name are unchanged.
  EXPECT_EQ(state.last, -1);
  EXPECT_FALSE(state.isActive);

  // rebase-apply wins over rebase-merge; "detached HEAD" names no reference.
  repo.writeFile(QStringLiteral(".git/rebase-apply/next"), QStringLiteral("1"));
  // The numbers 1 and 2 are valid here, so it is the head name that makes the answer inactive. The
  // rebase-merge files from above are still in place.
  repo.writeFile(QStringLiteral(".git/rebase-apply/last"), QStringLiteral("2"));
  repo.writeFile(QStringLiteral(".git/rebase-apply/head-name"), QStringLiteral("detached HEAD"));
  EXPECT_EQ(RebaseTracker::stateFromProgressFiles(repository, input), RebaseTrackerState::inactive());
}

TEST(RebaseTracker, StoppedRebaseShowsStepOfOperations) {
  GitRepo repo;
  repo.commitFile(QStringLiteral("a.txt"), QStringLiteral("base\n"), QStringLiteral("base"));
  repo.git({QStringLiteral("checkout"), QStringLiteral("-q"), QStringLiteral("-b"), QStringLiteral("dev")});
  // This commit and the later one on main both change a.txt from the same base, so the rebase
  // conflicts at its first commit. The next two commits touch other files and only bring the total
  // to 3.
  repo.commitFile(QStringLiteral("a.txt"), QStringLiteral("dev 1\n"), QStringLiteral("dev 1"));
  repo.commitFile(QStringLiteral("b.txt"), QStringLiteral("dev 2\n"), QStringLiteral("dev 2"));
  repo.commitFile(QStringLiteral("c.txt"), QStringLiteral("dev 3\n"), QStringLiteral("dev 3"));
  repo.git({QStringLiteral("checkout"), QStringLiteral("-q"), QStringLiteral("main")});
  repo.commitFile(QStringLiteral("a.txt"), QStringLiteral("main\n"), QStringLiteral("main"));
  repo.git({QStringLiteral("checkout"), QStringLiteral("-q"), QStringLiteral("dev")});
  int code = 0;
  repo.git(
      {QStringLiteral("rebase"), QStringLiteral("-q"), QStringLiteral("--merge"), QStringLiteral("main")},
      &code);
  // The rebase has to fail: had it run through, there would be no progress left to show.
  ASSERT_NE(code, 0);

  // Opened only now, so the controller meets a rebase that had already stopped.
  OpenedRepository opened(repo);
  const auto rebase = opened.controller->rebaseTracker();
  // The tracker gets its state some time after opening, so the test waits for it before reading
  // the numbers.
  ASSERT_TRUE(OpenedRepository::waitFor([&] { return rebase->state().isActive; }));
  EXPECT_EQ(rebase->state().next, 1);
  EXPECT_EQ(rebase->state().last, 3);
  const auto summary = opened.controller->summaryTracker();
  // The summary comes from another tracker and may follow later, so it has a wait of its own. Only
  // the end is compared, which leaves the branch names out of this check, and a failure prints the
  // whole text.
  EXPECT_TRUE(OpenedRepository::waitFor([&] {
    return summary->summary().endsWith(QStringLiteral("(1 of 3)"));
  })) << summary->summary().toStdString();
}
