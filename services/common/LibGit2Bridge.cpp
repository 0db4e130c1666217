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
// libgit2 maps a pack in windows of up to 1 GiB and keeps up to 8 GiB
// mapped: browsing commit after commit touches more and more of a large
// pack, and every page touched stays resident. In smaller windows, with
// the least recently used ones unmapped past the limit, what the commit
// views read stays bounded; a page read again comes from the page cache.
constexpr size_t kPackWindowSize = 16 * 1024 * 1024;
constexpr size_t kPackMappedLimit = 64 * 1024 * 1024;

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

void LibGit2Bridge::setupForCommitPatchGenerator() {
  applyPreset({.commits = 10240, .tags = 10240});
  git_libgit2_opts(GIT_OPT_SET_MWINDOW_SIZE, kPackWindowSize);
  git_libgit2_opts(GIT_OPT_SET_MWINDOW_MAPPED_LIMIT, kPackMappedLimit);
}

}  // namespace vantry
