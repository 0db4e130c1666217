/*
 * Sets libgit2's process-wide cache limit under one mutex, so that a default never replaces a
 * budget set explicitly, whichever of the two comes first.
 */
#include "GitCore/git/ObjectCacheBudget.h"

#include <git2.h>

#include <mutex>

namespace vantry {

namespace {

std::mutex budgetMutex;
bool budgetSet = false;

}  // namespace

void ObjectCacheBudget::set(ssize_t bytes) {
  const std::lock_guard lock(budgetMutex);
  budgetSet = true;
  git_libgit2_opts(GIT_OPT_SET_CACHE_MAX_SIZE, bytes);
}

void ObjectCacheBudget::applyDefault(ssize_t bytes) {
  const std::lock_guard lock(budgetMutex);
  if (!budgetSet) git_libgit2_opts(GIT_OPT_SET_CACHE_MAX_SIZE, bytes);
}

}  // namespace vantry
