/*
 * Keeps the out-of-date flag behind a recursive lock: a refresh notification sets it, and the next
 * updateIfNeeded() clears it and recomputes.
 */
#include "GitCore/repository/StateTrackerBase.h"

namespace vantry {

StateTrackerBase::StateTrackerBase(const std::shared_ptr<RepositoryController>& repositoryController)
    : m_repositoryController(repositoryController) {}

bool StateTrackerBase::needsToUpdate() const {
  return m_lock.perform([&] { return m_needsToUpdate; });
}

void StateTrackerBase::setNeedsToUpdate(bool value) {
  m_lock.perform([&] { m_needsToUpdate = value; });
}

void StateTrackerBase::start() {
  std::weak_ptr<StateTrackerBase> weak = weak_from_this();
  m_refreshHelper = observeRefresh(refreshTrigger(), [weak](const platform::Notification&) {
    if (auto self = weak.lock()) self->setNeedsToUpdate(true);
  });
}

void StateTrackerBase::updateIfNeeded() {
  m_lock.perform([&] {
    if (!m_needsToUpdate) return;
    // Cleared before update() runs, so a nested updateIfNeeded() on the same thread, which the
    // recursive lock admits, returns at once.
    m_needsToUpdate = false;
    update();
  });
}

void StateTrackerBase::update() { setNeedsToUpdate(false); }

}  // namespace vantry
