#include "GitCore/repository/SummaryTracker.h"

#include "GitCore/repository/ConflictStatus.h"
#include "GitCore/repository/LocalizedString.h"
#include "GitCore/repository/PublisherOperators.h"
#include "GitCore/repository/RebaseTracker.h"
#include "GitCore/repository/RepositoryController.h"
#include "GitCore/repository/RepositoryStatus.h"

namespace vantry {

SummaryTracker::SummaryTracker(const std::shared_ptr<RepositoryController>& repositoryController,
                               const std::shared_ptr<RepositoryStatus>& status,
                               const std::shared_ptr<ConflictStatus>& conflictStatus,
                               const std::shared_ptr<RebaseTracker>& rebaseTracker) {
  const QString appliedStash = localizedString(
      "repository.state.applied-stash-or-patch", "Applied a conflicting stash or patch",
      "Descriptive summary of state of a repository when a stash or patch has been applied (and has caused "
      "conflicts).");
  auto a = publishers::removeDuplicates(status->statePublisher());
  auto b = publishers::removeDuplicates(
      publishers::map(conflictStatus->statePublisher(),
                      [](const ConflictStatusState& state) { return state.conflictCount > 0; }));
  auto c = publishers::removeDuplicates(rebaseTracker->statePublisher());
  auto combined =
      publishers::combineLatest(publishers::combineLatest(std::move(a), std::move(b)), std::move(c));
  std::weak_ptr<RepositoryController> weakController = repositoryController;
  std::weak_ptr<bool> alive = m_alive;
  // The tracker is owned by the controller and dies on the main thread with
  // the subscription, so `this` is valid whenever `alive` is.
  m_updater = combined.subscribe(
      [this, alive, weakController,
       appliedStash](const std::pair<std::pair<RepositoryControllerState, bool>, RebaseTrackerState>& input) {
        if (!alive.lock()) return;
        const auto& [statePair, rebaseState] = input;
        std::optional<QString> text;
        if (const std::shared_ptr<RepositoryController> controller = weakController.lock())
          text = controller->stateSummary(statePair.first.repositoryState, rebaseState);
        if (!text) text = statePair.second ? appliedStash : QString();
        m_summary.assign(*text);
      });
}

}  // namespace vantry
