/*
 * Shares open repositories through a process-wide table of weak pointers, looked up and filled on
 * one serial queue.
 */
#include "GitCore/git/RepositoryLifecycleManager.h"

#include "GitCore/git/Repository.h"

namespace vantry {

RepositoryLifecycleManager& RepositoryLifecycleManager::shared() {
  static RepositoryLifecycleManager manager;
  return manager;
}

RepositoryLifecycleManager::RepositoryLifecycleManager()
    : m_serial(QStringLiteral("com.quendar.GitCore.RepositoryLifecycleManager.serial")) {}

std::shared_ptr<Repository> RepositoryLifecycleManager::openRepository(const QUrl& url, bool create,
                                                                       bool readsCommitGraph) {
  // Look-up, opening and registration form one step on the queue; split up, two threads could each
  // open the same URL. A slow opening makes other callers wait.
  return m_serial.syncResult([&]() -> std::shared_ptr<Repository> {
    if (std::shared_ptr<Repository> live = m_repositories.value(url).lock()) return live;
    std::shared_ptr<Repository> repository = Repository::make(url, create, readsCommitGraph);
    if (!repository) return nullptr;
    // Entries of repositories that are gone are dropped as new ones come.
    m_repositories.removeIf([](const auto& entry) { return entry.value().expired(); });
    // Replaces an expired entry for the same URL, if there was one.
    m_repositories.insert(url, repository);
    return repository;
  });
}

}  // namespace vantry
