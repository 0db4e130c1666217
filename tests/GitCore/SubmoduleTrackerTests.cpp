/*
 * Checks that the submodule tracker answers from stored tables and reads again only after a
 * refresh that concerns it. A controller opens the repository and hands out the tracker; document
 * refreshes then mark it stale, and the next question brings it up to date. The count of status
 * reads tells a cached answer from a new one.
 */
#include "GitCore/repository/SubmoduleTracker.h"
#include "tests/GitCore/RepositoryControllerFixture.h"

#include <gtest/gtest.h>

using namespace vantry;
using vantry::test::GitRepo;
using vantry::test::OpenedRepository;

TEST(SubmoduleTracker, AnswersFromTablesUntilARefresh) {
  vantry::test::RepositoryWithSubmodule fixture;
  GitRepo& repo = fixture.repo;

  OpenedRepository opened(repo);
  // The cast reaches the concrete tracker, whose counters the test needs.
  auto* tracker = dynamic_cast<SubmoduleTracker*>(opened.controller->submoduleTracker().get());
  ASSERT_TRUE(tracker);
  EXPECT_EQ(tracker->submoduleCount(), 1);
  EXPECT_TRUE(tracker->isSubmodule(QStringLiteral("sub")));
  EXPECT_FALSE(tracker->isSubmodule(QStringLiteral("a.txt")));
  EXPECT_EQ(tracker->status(QStringLiteral("a.txt")), std::nullopt);
  const auto [found, missing] = tracker->submodules({QStringLiteral("nope"), QStringLiteral("sub")});
  EXPECT_EQ(found.size(), 1);
  EXPECT_EQ(missing, QStringList{QStringLiteral("nope")});
  EXPECT_EQ(tracker->submodules({}).first.size(), 0);

  ASSERT_TRUE(tracker->status(QStringLiteral("sub")));
  EXPECT_FALSE(tracker->isWorkingDirectoryDirty(QStringLiteral("sub")));
  // The two questions above share one status read.
  EXPECT_EQ(tracker->statusReadCount(), 1);

  repo.writeFile(QStringLiteral("sub/untracked.txt"), QStringLiteral("new\n"));
  EXPECT_FALSE(tracker->isWorkingDirectoryDirty(QStringLiteral("sub")));  // cached until a refresh
  // This trigger leaves the tables valid; the unstaged-diff trigger below makes them stale.
  opened.document->refresh(RefreshTrigger::fileStatusChange);
  EXPECT_FALSE(tracker->needsToUpdate());
  opened.document->refresh(RefreshTrigger::unstagedDiffChange);
  EXPECT_TRUE(tracker->needsToUpdate());
  EXPECT_TRUE(tracker->isWorkingDirectoryDirty(QStringLiteral("sub")));
  EXPECT_EQ(tracker->statusReadCount(), 2);
  EXPECT_EQ(tracker->submoduleCount(), 1);
}

TEST(SubmoduleTracker, WithoutDelegateUpdatesOnlyOnce) {
  GitRepo repo;
  repo.commitFile(QStringLiteral("a.txt"), QStringLiteral("a\n"), QStringLiteral("first"));
  auto controller = RepositoryController::make(nullptr);
  controller->openRepository(repo.url(), false);
  auto* tracker = dynamic_cast<SubmoduleTracker*>(controller->submoduleTracker().get());
  EXPECT_TRUE(tracker->needsToUpdate());
  // Asking for the count fills the tables, and an empty result also counts as filled.
  EXPECT_EQ(tracker->submoduleCount(), 0);
  EXPECT_FALSE(tracker->needsToUpdate());
}
