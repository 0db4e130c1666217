#include "GitCore/repository/SummaryTracker.h"

#include "GitCore/git/RepositoryState.h"
#include "GitCore/repository/ConflictStatus.h"
#include "GitCore/repository/LocalizedString.h"
#include "GitCore/repository/PublisherOperators.h"
#include "GitCore/repository/RebaseTracker.h"
#include "GitCore/repository/RepositoryController.h"
#include "GitCore/repository/RepositoryStatus.h"
#include "platform/DispatchQueue.h"

#include <cstdint>

namespace vantry {

namespace {

// The states whose summary names a commit or branch read from the
// repository.
bool readsRepository(RepositoryState state) {
  return state == RepositoryState::merge || (isReplayingCommits(state) && !isRebasing(state));
}

// Made once and never destroyed, as a summary may still be read on it at
// exit.
platform::DispatchQueue& summaryQueue() {
  static auto* queue = new platform::DispatchQueue(QStringLiteral("com.quendar.GitCore.SummaryTracker"));
  return *queue;
}

}  // namespace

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
        const RepositoryState state = statePair.first.repositoryState;
        const QString fallback = statePair.second ? appliedStash : QString();
        const std::uint64_t generation = ++m_generation;
        if (!readsRepository(state)) {
          const std::shared_ptr<RepositoryController> controller = weakController.lock();
          m_summary.assign(controller ? controller->stateSummary(state, rebaseState).value_or(fallback)
                                      : fallback);
          return;
        }
        // The summary names references, read under the repository's lock,
        // which a long read may hold: read on a queue of its own, and the
        // newest input's text wins.
        summaryQueue().async([this, alive, weakController, state, rebaseState, fallback, generation] {
          std::shared_ptr<RepositoryController> controller = weakController.lock();
          QString text =
              controller ? controller->stateSummary(state, rebaseState).value_or(fallback) : fallback;
          // The controller is let go on the main thread, which owns it.
          platform::DispatchQueue::main().async(
              [this, alive, generation, controller = std::move(controller), text = std::move(text)] {
                if (alive.lock() && generation == m_generation) m_summary.assign(text);
              });
        });
      });
}

}  // namespace vantry
