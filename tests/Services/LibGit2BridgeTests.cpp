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
