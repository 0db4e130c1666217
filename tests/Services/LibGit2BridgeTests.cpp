#include "services/common/LibGit2Bridge.h"

#include "GitCore/git/Repository.h"

#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <git2.h>

// The presets can be read back only in part: libgit2 reports the total cache
// size it allows.
TEST(LibGit2Bridge, PresetsAllowFiveMebibytesOfCachedObjects) {
  git_libgit2_init();
  for (const auto& preset : {&vantry::LibGit2Bridge::setupForPatchGenerator,
                             &vantry::LibGit2Bridge::setupForCommitPatchGenerator}) {
    git_libgit2_opts(GIT_OPT_SET_CACHE_MAX_SIZE, ssize_t(1024));
    preset();
    preset();
    ssize_t current = -1;
    ssize_t allowed = -1;
    ASSERT_EQ(git_libgit2_opts(GIT_OPT_GET_CACHED_MEMORY, &current, &allowed), 0);
    EXPECT_EQ(allowed, 5 * 1024 * 1024);
  }
  git_libgit2_shutdown();
}

// The commit views' service maps packs in small windows and unmaps the
// least recently used past a limit, so that browsing many commits does not
// keep ever more of a large pack resident.
TEST(LibGit2Bridge, TheCommitPresetBoundsThePackWindowsMapped) {
  git_libgit2_init();
  size_t before = 0;
  size_t windowBefore = 0;
  ASSERT_EQ(git_libgit2_opts(GIT_OPT_GET_MWINDOW_MAPPED_LIMIT, &before), 0);
  ASSERT_EQ(git_libgit2_opts(GIT_OPT_GET_MWINDOW_SIZE, &windowBefore), 0);
  vantry::LibGit2Bridge::setupForCommitPatchGenerator();
  size_t windowSize = 0;
  size_t mappedLimit = 0;
  ASSERT_EQ(git_libgit2_opts(GIT_OPT_GET_MWINDOW_SIZE, &windowSize), 0);
  ASSERT_EQ(git_libgit2_opts(GIT_OPT_GET_MWINDOW_MAPPED_LIMIT, &mappedLimit), 0);
  EXPECT_LE(mappedLimit, size_t(64) * 1024 * 1024);
  EXPECT_LT(windowSize, mappedLimit);
  git_libgit2_opts(GIT_OPT_SET_MWINDOW_MAPPED_LIMIT, before);
  git_libgit2_opts(GIT_OPT_SET_MWINDOW_SIZE, windowBefore);
  git_libgit2_shutdown();
}

// The application's own budget, which the opening of a repository sets,
// never replaces a service's: whichever comes first.
TEST(LibGit2Bridge, OpeningARepositoryKeepsTheServicesBudget) {
  git_libgit2_init();
  for (const bool presetFirst : {true, false}) {
    SCOPED_TRACE(presetFirst ? "preset first" : "repository first");
    const QTemporaryDir folder;
    if (presetFirst) vantry::LibGit2Bridge::setupForPatchGenerator();
    const std::shared_ptr<vantry::Repository> repository =
        vantry::Repository::make(QUrl::fromLocalFile(folder.path()), true);
    ASSERT_TRUE(repository);
    if (!presetFirst) vantry::LibGit2Bridge::setupForPatchGenerator();
    const std::shared_ptr<vantry::Repository> again =
        vantry::Repository::make(QUrl::fromLocalFile(folder.path()), false);
    ssize_t current = -1;
    ssize_t allowed = -1;
    ASSERT_EQ(git_libgit2_opts(GIT_OPT_GET_CACHED_MEMORY, &current, &allowed), 0);
    EXPECT_EQ(allowed, 5 * 1024 * 1024);
  }
  git_libgit2_shutdown();
}
