/*
 * Hosts the reference pop-up in a toolbar and rebuilds its menu when the data behind it changes.
 * validate() can be called repeatedly: it waits until the document, the references and the
 * conflict state exist, then subscribes once to four publishers. Each of them reports to
 * sourceDidChange(), which, after all four have been heard, feeds a throttle whose output updates
 * the control's menu.
 */
#include "Keel2Kit/window/ReferencesToolbarItem.h"

#include "GitCore/repository/ConflictStatus.h"
#include "GitCore/repository/ReferenceManager.h"
#include "GitCore/repository/RepositoryController.h"
#include "GitKit/document/RepositoryDocument.h"
#include "GitKit/document/RepositoryLookups.h"
#include "Keel2Kit/window/Keel2BaseRepoWindowController.h"
#include "Keel2Kit/window/ReferenceControl.h"

#include <algorithm>

namespace vantry {

ReferencesToolbarItem::ReferencesToolbarItem(const QString& identifier,
                                             Keel2BaseRepoWindowController* windowController, QObject* parent)
    : QWidgetAction(parent), m_identifier(identifier), m_windowController(windowController) {
  setObjectName(identifier);
  // Made without a parent, because setDefaultWidget() hands the control to this action, which then
  // owns it.
  auto* control = new ReferenceControl;
  control->setObjectName(identifier);
  setDefaultWidget(control);
}

ReferencesToolbarItem::~ReferencesToolbarItem() = default;

ReferenceControl* ReferencesToolbarItem::referenceControl() const {
  return qobject_cast<ReferenceControl*>(defaultWidget());
}

void ReferencesToolbarItem::validate() {
  // The sink doubles as the mark that following has begun, so a later call cannot subscribe twice.
  if (m_updateSink) return;
  const std::shared_ptr<RepositoryController> controller =
      m_windowController ? repositoryController(m_windowController.data()) : nullptr;
  const std::shared_ptr<RepositoryControllerDelegate> delegate =
      controller ? controller->delegate() : nullptr;
  const auto* document = dynamic_cast<const RepositoryDocument*>(delegate.get());
  if (!document || !controller->referenceManager() || !controller->conflictStatus()) return;

  // The callbacks hold a weak pointer instead of `this`, so one that runs after the item is
  // destroyed does nothing.
  const QPointer<ReferencesToolbarItem> item(this);
  m_updateSink = std::make_unique<UpdateSink>([item](int) {
    if (!item) return;
    if (ReferenceControl* control = item->referenceControl()) control->updateMenu();
  });
  const auto follow = [item](std::size_t source) {
    return [item, source](const auto&) {
      if (item) item->sourceDidChange(source);
    };
  };
  // The sink has to exist before the first subscription, as sourceDidChange() ignores a value that
  // arrives without one.
  m_updateSink->subscriptions[0] = document->searchSourceItemPublisher().subscribe(follow(0));
  m_updateSink->subscriptions[1] = controller->referenceManager()->statePublisher().subscribe(follow(1));
  m_updateSink->subscriptions[2] = controller->conflictStatus()->statePublisher().subscribe(follow(2));
  // The history's own choice too: a search that ends gives the history
  // back the reference chosen before it, which the control then shows.
  m_updateSink->subscriptions[3] = document->selectedSourceItemPublisher().subscribe(follow(3));
  // Fills the menu now, without waiting for all four sources or for the throttle.
  if (ReferenceControl* control = referenceControl()) control->updateMenu();
}

void ReferencesToolbarItem::sourceDidChange(std::size_t source) {
  if (!m_updateSink) return;
  // `source` is the slot given to follow(), 0 to 3. Flags are never cleared, so after the first
  // full round a change of a single source is enough.
  m_updateSink->received[source] = true;
  // Like the latest of four values: nothing until each source has given one.
  if (std::ranges::all_of(m_updateSink->received, [](bool received) { return received; }))
    m_updateSink->throttle.send(0);
}

}  // namespace vantry
