#include "GitCore/git/RepositoryCache.h"

#include "GitCore/git/Repository.h"
#include "GitCore/git/RepositoryLifecycleManager.h"

namespace vantry {

RepositoryCache& RepositoryCache::shared() {
  static RepositoryCache cache;
  return cache;
}

std::shared_ptr<Repository> RepositoryCache::repository(const QUrl& url, bool create) {
  RepositoryCache& cache = shared();
  {
    std::lock_guard guard(cache.m_mutex);
    if (std::shared_ptr<Repository> cached = cache.m_cache.value(url)) return cached;
  }
  // The manager's queue makes a second opener of the same URL wait for, and
  // then receive, the first one's repository.
  std::shared_ptr<Repository> repository = RepositoryLifecycleManager::shared().openRepository(url, create);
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

}  // namespace vantry
