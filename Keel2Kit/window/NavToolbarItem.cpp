/*
 * Puts two segmented controls into one toolbar widget and shows one of them, depending on how many
 * changesets are selected. validate() finds the repository document through the window controller
 * and subscribes to its selection; each value received goes to showControlFor(), which swaps the
 * controls. Clicks take the other direction, from the controls to the window controller. Until
 * validate() has found a document, the item stays as the constructor left it.
 */
#include "Keel2Kit/window/NavToolbarItem.h"

#include "GitCore/repository/RepositoryController.h"
#include "GitKit/document/RepositoryDocument.h"
#include "GitKit/document/RepositoryLookups.h"
#include "Keel2Kit/compare/TrackingSegmentedControl.h"
#include "Keel2Kit/difftool/KitToolbar.h"
#include "Keel2Kit/window/Keel2BaseRepoWindowController.h"
#include "platform/ui/Localized.h"
#include "platform/ui/appearance/Icons.h"

#include <QHBoxLayout>

namespace vantry {

using platform::ui::L;

namespace {

TrackingSegmentedControl* makeChangesetControl(QWidget* parent) {
  const QString symbol = QStringLiteral("rectangle.split.2x1.fill");
  const QIcon image = platform::ui::Icons::icon(symbol);
  if (image.isNull()) qFatal("The toolbar symbol %s is missing", qPrintable(symbol));
  const QString compare = L("Compare with previous version", "Compare with previous version");
  TrackingSegmentedControl::ImageSet set;
  set.outside = image;
  // The same image and tooltip serve both states, so holding Option changes nothing in how this
  // segment looks or reads.
  set.option = image;
  set.tooltip = compare;
  set.optionTooltip = compare;
  auto* control = new TrackingSegmentedControl({set}, parent);
  control->setAccessibleName(compare);
  control->setSegmentWidth(0, NavToolbarItem::kSegmentWidth);
  return control;
}

}  // namespace

NavToolbarItem::NavToolbarItem(const QString& identifier, Keel2BaseRepoWindowController* windowController,
                               QObject* parent)
    : QWidgetAction(parent), m_identifier(identifier), m_windowController(windowController) {
  setObjectName(identifier);
  auto* view = new QWidget;
  view->setObjectName(identifier);
  auto* layout = new QHBoxLayout(view);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  m_diffControl = kitToolbar::makeChangeNavigationControl(view);
  m_changesetControl = makeChangesetControl(view);
  layout->addWidget(m_diffControl);
  layout->addWidget(m_changesetControl);
  connect(m_diffControl, &platform::ui::SegmentedControl::activated, this, [this](int segment) {
    if (m_windowController) m_windowController->navUpOrDown(segment);
  });
  connect(m_changesetControl, &platform::ui::SegmentedControl::activated, this, [this] {
    if (m_windowController) m_windowController->compare2Changesets();
  });
  // Matches the state for no selection, so that just one control shows before the first value
  // arrives.
  m_diffControl->hide();
  setDefaultWidget(view);
}

NavToolbarItem::~NavToolbarItem() = default;

Keel2BaseRepoWindowController* NavToolbarItem::windowController() const { return m_windowController; }

TrackingSegmentedControl* NavToolbarItem::shownControl() const {
  // isHidden() tells only whether the control itself was hidden. isVisible() would also be false
  // while the toolbar's window is not on screen, and would give the wrong answer then.
  return m_diffControl->isHidden() ? m_changesetControl : m_diffControl;
}

void NavToolbarItem::validate() {
  const std::shared_ptr<RepositoryController> controller =
      m_windowController ? repositoryController(m_windowController.data()) : nullptr;
  // Held in a local so that the raw document pointer below stays valid until the subscription is
  // made.
  const std::shared_ptr<RepositoryControllerDelegate> delegate =
      controller ? controller->delegate() : nullptr;
  auto* document = dynamic_cast<RepositoryDocument*>(delegate.get());
  // A missing link anywhere in the chain ends up here as null. The old subscription is dropped,
  // and the control shown last stays.
  if (!document) {
    m_cancellable.reset();
    return;
  }
  // The previous subscription ends before the new one hands over the
  // current selection.
  m_cancellable.reset();
  m_cancellable = document->selectedChangesetsPublisher().subscribe(
      [item = QPointer<NavToolbarItem>(this)](const std::vector<Changeset>& changesets) {
        if (item) item->showControlFor(changesets.size());
      });
}

void NavToolbarItem::showControlFor(std::size_t selectedCount) {
  // Exactly two: with 0, 1 or 3 changesets selected the compare button shows, with 2 the arrows
  // do.
  const bool comparing = selectedCount == 2;
  m_changesetControl->setVisible(!comparing);
  m_diffControl->setVisible(comparing);
}

}  // namespace vantry
