/*
 * Builds a controller in two stages: make creates the parts that can exist before a repository is
 * open, and openRepository adds the trackers that need one. Later trackers take earlier ones as
 * arguments, so the order of creation matters. The per-thread count of workspace-diff lock holds
 * also lives here.
 */
#include "GitCore/repository/RepositoryController.h"

#include "GitCore/diff/CommitDiffManager.h"
#include "GitCore/git/CommitSignatureResolver.h"
#include "GitCore/git/Repository.h"
#include "GitCore/git/RepositoryLifecycleManager.h"
#include "GitCore/repository/ConflictStatus.h"
#include "GitCore/repository/RebaseTracker.h"
#include "GitCore/repository/ReferenceManager.h"
#include "GitCore/repository/SubmoduleTracker.h"
#include "GitCore/repository/SummaryTracker.h"

namespace vantry {

std::shared_ptr<RepositoryController> RepositoryController::make(
    const std::shared_ptr<RepositoryControllerDelegate>& delegate) {
  // The constructor is private, so make_shared could not call it.
  std::shared_ptr<RepositoryController> controller(new RepositoryController());
  controller->m_delegate = delegate;
  auto submoduleTracker = std::make_shared<SubmoduleTracker>(controller);
  submoduleTracker->start();
  controller->m_submoduleTracker = std::move(submoduleTracker);
  controller->m_commitDiffManager = CommitDiffManager::make(controller);
  // The controller owns the resolver, so a strong pointer in its callback could keep both alive
  // for good. The callback asks for the repository on each call and so sees one opened later;
  // until then it returns null.
  const std::weak_ptr<RepositoryController> weak = controller;
  controller->m_commitSignatureResolver =
      CommitSignatureResolver::make([weak]() -> std::shared_ptr<Repository> {
        const std::shared_ptr<RepositoryController> owner = weak.lock();
        return owner ? owner->repository() : nullptr;
      });
  return controller;
}

RepositoryController::~RepositoryController() = default;

void RepositoryController::openRepository(const QUrl& url, bool create) {
  if (m_repository) return;
  std::shared_ptr<Repository> repository = RepositoryLifecycleManager::shared().openRepository(url, create);
  if (!repository) return;
  // Set before the trackers are made, as they receive the controller and can reach the repository
  // through it.
  m_repository = std::move(repository);

  // Needs a controller already owned by a shared_ptr, which make ensures.
  const std::shared_ptr<RepositoryController> self = shared_from_this();
  m_status = RepositoryStatus::make(self);
  // Without a status the trackers below stay null, so their accessors can return null even with a
  // repository open.
  if (!m_status) return;
  m_conflictStatus = ConflictStatus::make(self, m_status);
  m_referenceManager = ReferenceManager::make(self);
  if (m_referenceManager) m_rebaseTracker = RebaseTracker::make(self, m_referenceManager);
  if (m_conflictStatus && m_rebaseTracker)
    m_summaryTracker = std::make_shared<SummaryTracker>(self, m_status, m_conflictStatus, m_rebaseTracker);
}

int& RepositoryController::workspaceDiffLockMarker() {
  // One counter per thread, shared by all controllers. A nested hold raises it from 1 to 2, and
  // leaving the inner one brings it back to 1, so the thread still counts as holding the lock.
  thread_local int marker = 0;
  return marker;
}

bool RepositoryController::currentThreadHoldsWorkspaceDiffLock() { return workspaceDiffLockMarker() > 0; }

}  // namespace vantry
