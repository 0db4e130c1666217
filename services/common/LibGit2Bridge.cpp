#include "services/common/LibGit2Bridge.h"

#include "GitCore/git/ObjectCacheBudget.h"

#include <git2.h>

namespace vantry {

namespace {

// Object cache limits in bytes per object; 0 leaves that type uncached.
struct CacheLimits {
  size_t commits;
  size_t tags;
};

constexpr size_t kBlobCacheLimit = 102400;
constexpr size_t kTreeCacheLimit = 10240;
constexpr ssize_t kCacheMaxSize = 5 * 1024 * 1024;

// The calls and their order are the same for both presets.
void applyPreset(const CacheLimits& limits) {
  git_libgit2_opts(GIT_OPT_ENABLE_STRICT_HASH_VERIFICATION, 0);
  git_libgit2_opts(GIT_OPT_ENABLE_CACHING, 1);
  git_libgit2_opts(GIT_OPT_SET_CACHE_OBJECT_LIMIT, GIT_OBJECT_BLOB, kBlobCacheLimit);
  git_libgit2_opts(GIT_OPT_SET_CACHE_OBJECT_LIMIT, GIT_OBJECT_COMMIT, limits.commits);
  git_libgit2_opts(GIT_OPT_SET_CACHE_OBJECT_LIMIT, GIT_OBJECT_TREE, kTreeCacheLimit);
  git_libgit2_opts(GIT_OPT_SET_CACHE_OBJECT_LIMIT, GIT_OBJECT_TAG, limits.tags);
  // Held against the application's own budget, which opening a repository
  // would apply otherwise.
  ObjectCacheBudget::set(kCacheMaxSize);
}

}  // namespace

void LibGit2Bridge::setupForPatchGenerator() { applyPreset({.commits = 0, .tags = 0}); }

void LibGit2Bridge::setupForCommitPatchGenerator() { applyPreset({.commits = 10240, .tags = 10240}); }

}  // namespace vantry
