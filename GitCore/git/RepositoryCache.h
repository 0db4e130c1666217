#pragma once

#include <QHash>
#include <QUrl>

#include <memory>
#include <mutex>

namespace vantry {

class Repository;

// The process-wide cache of opened repositories by URL. It may drop entries
// at any time; a dropped repository that is still owned is found again in
// the lifecycle manager's registry. Safe for use from several threads.
class RepositoryCache {
 public:
  static RepositoryCache& shared();

  // The shared repository for `url`, opened with `readsCommitGraph` when
  // none is live (RepositoryLifecycleManager). Errors of opening pass
  // through (LibGitError); null when there is no repository, and nothing is
  // cached.
  static std::shared_ptr<Repository> repository(const QUrl& url, bool create, bool readsCommitGraph = true);

  // Drops every entry; the next look-up opens the repository again.
  void removeAllObjects();
  // Drops the entries that nothing but the cache holds, and frees them
  // (their handles, pack indexes and maps) on the calling thread, outside
  // the cache's lock: a look-up made meanwhile never waits for the freeing
  // and opens the repository afresh. A repository some caller still holds
  // stays cached.
  void removeUnusedObjects();

 private:
  RepositoryCache() = default;

  std::mutex m_mutex;
  QHash<QUrl, std::shared_ptr<Repository>> m_cache;
};

}  // namespace vantry
