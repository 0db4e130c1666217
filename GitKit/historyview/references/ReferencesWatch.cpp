/*
 * Shares one watch per repository controller among its users and turns a burst of tracker
 * publications into a single queued signal.
 */
#include "GitKit/historyview/references/ReferencesWatch.h"

#include "GitCore/repository/RepositoryController.h"

#include <QHash>

namespace vantry {

std::shared_ptr<ReferencesWatch> ReferencesWatch::of(
    const std::shared_ptr<RepositoryController>& controller) {
  // Keyed by address, which a later controller can take over from a freed one, so a hit counts
  // only if its watch still follows this very controller.
  static QHash<const RepositoryController*, std::weak_ptr<ReferencesWatch>> watches;
  if (const std::shared_ptr<ReferencesWatch> known = watches.value(controller.get()).lock();
      known && known->watches(controller))
    return known;
  watches.removeIf([](const auto& entry) { return entry.value().expired(); });
  auto made = std::make_shared<ReferencesWatch>(controller);
  watches.insert(controller.get(), made);
  return made;
}

ReferencesWatch::ReferencesWatch(const std::shared_ptr<RepositoryController>& controller)
    : m_controller(controller) {
  if (!controller) return;
  m_trackers.emplace(*controller, [this] { trackerDidPublish(); });
}

void ReferencesWatch::trackerDidPublish() {
  if (m_pending) return;
  m_pending = true;
  QMetaObject::invokeMethod(
      this,
      [this] {
        // Cleared before the signal, so that a publication caused by a slot queues another one.
        m_pending = false;
        Q_EMIT changed();
      },
      Qt::QueuedConnection);
}

}  // namespace vantry
