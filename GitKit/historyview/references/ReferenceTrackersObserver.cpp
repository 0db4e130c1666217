/*
 * Passes state changes of both trackers on to one callback, which stays silent while the
 * constructor subscribes.
 */
#include "GitKit/historyview/references/ReferenceTrackersObserver.h"

#include "GitCore/repository/ConflictStatus.h"
#include "GitCore/repository/ReferenceManager.h"
#include "GitCore/repository/RepositoryController.h"

namespace vantry {

ReferenceTrackersObserver::ReferenceTrackersObserver(const RepositoryController& controller,
                                                     std::function<void()> changed)
    : m_listener(std::make_shared<Listener>(Listener{std::move(changed)})) {
  // Held weakly, so a value that comes after the listener is gone is dropped; the lock keeps the
  // listener alive during the call.
  const auto again = [weak = std::weak_ptr<Listener>(m_listener)](const auto&) {
    if (const std::shared_ptr<Listener> listener = weak.lock(); listener && !listener->subscribing)
      listener->changed();
  };
  if (const auto& references = controller.referenceManager())
    m_references = references->statePublisher().subscribe(again);
  if (const auto& conflicts = controller.conflictStatus())
    m_conflicts = conflicts->statePublisher().subscribe(again);
  // Values sent during the subscriptions above are not reported as changes; from here on they
  // reach the callback.
  m_listener->subscribing = false;
}

}  // namespace vantry
