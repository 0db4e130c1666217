#include "GitCore/git/RepositoryCache.h"

#include "GitCore/git/Repository.h"
#include "GitCore/git/RepositoryLifecycleManager.h"

#include <vector>

namespace vantry {

RepositoryCache& RepositoryCache::shared() {
  static RepositoryCache cache;
  return cache;
}

std::shared_ptr<Repository> RepositoryCache::repository(const QUrl& url, bool create, bool readsCommitGraph) {
  RepositoryCache& cache = shared();
  {
    std::lock_guard guard(cache.m_mutex);
    if (std::shared_ptr<Repository> cached = cache.m_cache.value(url)) return cached;
  }
  // The manager's queue makes a second opener of the same URL wait for, and
  // then receive, the first one's repository.
  std::shared_ptr<Repository> repository =
      RepositoryLifecycleManager::shared().openRepository(url, create, readsCommitGraph);
  if (!repository) return nullptr;
  std::lock_guard guard(cache.m_mutex);
  cache.m_cache.insert(url, repository);
  return repository;
}

void RepositoryCache::removeAllObjects() {
  QHash<QUrl, std::shared_ptr<Repository>> dropped;
  {
    std::lock_guard guard(m_mutex);
    dropped.swap(m_cache);
  }
}

void RepositoryCache::removeUnusedObjects() {
  std::vector<std::shared_ptr<Repository>> unused;
  {
    std::lock_guard guard(m_mutex);
    // A look-up copies its entry under this lock, so a count of one cannot
    // rise while it is held; an owner that reaches the repository through
    // the registry instead keeps it alive past the release, never freed
    // under it.
    for (auto entry = m_cache.begin(); entry != m_cache.end();) {
      if (entry->use_count() == 1) {
        unused.push_back(std::move(*entry));
        entry = m_cache.erase(entry);
      } else {
        ++entry;
      }
    }
  }
  // Freed here, as `unused` goes.
}

}  // namespace vantry
