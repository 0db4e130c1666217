#include "GitKit/historyview/references/ReferencesWatch.h"

#include "GitCore/repository/ConflictStatus.h"
#include "GitCore/repository/ReferenceManager.h"
#include "GitCore/repository/RepositoryController.h"

#include <QHash>
#include <QPointer>

namespace vantry {

std::shared_ptr<ReferencesWatch> ReferencesWatch::of(
    const std::shared_ptr<RepositoryController>& controller) {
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
  const auto again = [watch = QPointer<ReferencesWatch>(this)](const auto&) {
    if (watch) watch->trackerDidPublish();
  };
  m_subscribing = true;
  if (const auto& references = controller->referenceManager())
    m_referencesObserver = references->statePublisher().subscribe(again);
  if (const auto& conflicts = controller->conflictStatus())
    m_conflictsObserver = conflicts->statePublisher().subscribe(again);
  m_subscribing = false;
}

void ReferencesWatch::trackerDidPublish() {
  if (m_subscribing || m_pending) return;
  m_pending = true;
  QMetaObject::invokeMethod(
      this,
      [this] {
        m_pending = false;
        Q_EMIT changed();
      },
      Qt::QueuedConnection);
}

}  // namespace vantry
