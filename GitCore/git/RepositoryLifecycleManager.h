#pragma once

#include "platform/DispatchQueue.h"

#include <QHash>
#include <QUrl>

#include <memory>

namespace vantry {

class Repository;

// The registry of live repositories, one per URL: it hands the same object
// to every opener while some owner keeps it, and never keeps one alive
// itself. URLs are compared as given; no standardisation is applied.
class RepositoryLifecycleManager {
 public:
  static RepositoryLifecycleManager& shared();

  // The live repository registered for `url`, or a newly opened (or, with
  // `create`, created) one, reading its commit-graph as `readsCommitGraph`
  // asks (Repository::make); a live one is handed out as it was opened.
  // Throws LibGitError; null when libgit2 gives no handle. Nothing is
  // registered on failure.
  std::shared_ptr<Repository> openRepository(const QUrl& url, bool create, bool readsCommitGraph = true);

 private:
  RepositoryLifecycleManager();

  // Look-ups and registrations run on this queue only.
  platform::DispatchQueue m_serial;
  QHash<QUrl, std::weak_ptr<Repository>> m_repositories;
};

}  // namespace vantry
