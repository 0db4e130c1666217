#pragma once

#include "GitCore/git/Commit.h"
#include "GitCore/git/RepositoryState.h"
#include "GitCore/repository/RepositoryControllerDelegate.h"
#include "GitCore/repository/RepositoryControllerState.h"
#include "GitCore/repository/RepositoryStatus.h"
#include "Utilities/Concurrency.h"

#include <QUrl>

#include <memory>
#include <optional>
#include <type_traits>

namespace vantry {

class CommitDiffManager;
class CommitSignatureResolver;
class ConflictStatus;
class RebaseTracker;
class ReferenceManager;
class Repository;
class SubmoduleTrackerProtocol;
class SummaryTracker;
struct RebaseTrackerState;

// The hub of one open repository: it owns the repository and the trackers
// that turn it into observable state. Made and opened on the main thread;
// after opening it does no work of its own.
class RepositoryController : public std::enable_shared_from_this<RepositoryController> {
 public:
  using State = RepositoryControllerState;
  using Status = RepositoryStatus;

  // The delegate is held weakly. The submodule tracker is made here and
  // subscribes to the delegate's refreshes; the commit-diff client and the
  // signature resolver are made here too and read the repository once it
  // is open.
  static std::shared_ptr<RepositoryController> make(
      const std::shared_ptr<RepositoryControllerDelegate>& delegate);
  ~RepositoryController();
  RepositoryController(const RepositoryController&) = delete;
  RepositoryController& operator=(const RepositoryController&) = delete;

  // Opens (or with `create`, initialises) the repository at exactly `url`
  // and makes the trackers; does nothing when already open. Throws
  // LibGitError, leaving the controller as it was.
  void openRepository(const QUrl& url, bool create);

  const std::shared_ptr<Repository>& repository() const { return m_repository; }
  std::shared_ptr<RepositoryControllerDelegate> delegate() const { return m_delegate.lock(); }
  const std::shared_ptr<RepositoryStatus>& status() const { return m_status; }
  const std::shared_ptr<ConflictStatus>& conflictStatus() const { return m_conflictStatus; }
  const std::shared_ptr<SummaryTracker>& summaryTracker() const { return m_summaryTracker; }
  const std::shared_ptr<ReferenceManager>& referenceManager() const { return m_referenceManager; }
  const std::shared_ptr<SubmoduleTrackerProtocol>& submoduleTracker() const { return m_submoduleTracker; }
  const std::shared_ptr<RebaseTracker>& rebaseTracker() const { return m_rebaseTracker; }
  const std::shared_ptr<CommitDiffManager>& commitDiffManager() const { return m_commitDiffManager; }
  const std::shared_ptr<CommitSignatureResolver>& commitSignatureResolver() const {
    return m_commitSignatureResolver;
  }

  // Runs `body` holding the workspace-diff lock, counting the hold on the
  // calling thread; the count falls and the lock is released on return and
  // throw alike.
  template <class F>
  auto withWorkspaceDiffLock(F&& body) -> std::invoke_result_t<F&>;
  // Whether the calling thread is inside withWorkspaceDiffLock (of any
  // controller). Neither takes nor waits for the lock.
  static bool currentThreadHoldsWorkspaceDiffLock();
  // The calling thread's hold count ("workspaceDiffLockMarker").
  static int& workspaceDiffLockMarker();

  // --- The one-line state summary (SummaryTracker) ----------------------
  std::optional<QString> stateSummary(RepositoryState state, const RebaseTrackerState& rebaseState) const;
  QString mergeSummary() const;
  QString revertSummary() const;
  QString cherryPickSummary() const;
  QString currentBranchDisplayName() const;
  std::optional<QString> sequencerRemainingText() const;

 private:
  RepositoryController() = default;
  QString replaySummary(const char* key, const char* reference, const char* formatKey) const;

  std::shared_ptr<Repository> m_repository;
  RecursiveLock m_workspaceDiffLock;
  std::weak_ptr<RepositoryControllerDelegate> m_delegate;
  std::shared_ptr<RepositoryStatus> m_status;
  std::shared_ptr<ConflictStatus> m_conflictStatus;
  std::shared_ptr<SummaryTracker> m_summaryTracker;
  std::shared_ptr<ReferenceManager> m_referenceManager;
  std::shared_ptr<SubmoduleTrackerProtocol> m_submoduleTracker;
  std::shared_ptr<RebaseTracker> m_rebaseTracker;
  std::shared_ptr<CommitDiffManager> m_commitDiffManager;
  std::shared_ptr<CommitSignatureResolver> m_commitSignatureResolver;
};

template <class F>
auto RepositoryController::withWorkspaceDiffLock(F&& body) -> std::invoke_result_t<F&> {
  return m_workspaceDiffLock.perform([&]() -> decltype(auto) {
    ++workspaceDiffLockMarker();
    struct Release {
      ~Release() {
        int& marker = workspaceDiffLockMarker();
        if (marker > 0) --marker;
      }
    } release;
    return body();
  });
}

}  // namespace vantry
