/*
 * Ties a repository window's toolbar, main split and commit search together, and decides which
 * input events the search sees before the widgets do. An application-wide event filter, installed
 * for the window's lifetime, publishes Option key changes and offers key presses and clicks to the
 * search routing, which can stop them. The look-ups for panes, lists, documents and the compare
 * view cache nothing: they walk the present chain of objects on each call and give null or no
 * value where a link is missing. Look-ups through the split therefore find nothing until
 * setMainSplitViewController has run.
 */
#include "Keel2Kit/window/Keel2BaseRepoWindow.h"

#include "GitCore/repository/RepositoryController.h"
#include "GitKit/document/RepositoryDocument.h"
#include "GitKit/document/RepositoryLookups.h"
#include "GitKit/historyview/list/CommitListViewController.h"
#include "GitKit/search/SearchField.h"
#include "GitKit/search/SearchKeyRouting.h"
#include "GitKit/search/SearchMenuWindow.h"
#include "Keel2Kit/difftool/KitToolbar.h"
#include "Keel2Kit/documents/Keel2BaseRepoDocument.h"
#include "Keel2Kit/window/BaseRepoToolbar.h"
#include "Keel2Kit/window/InfoTabViewController.h"
#include "Keel2Kit/window/MainTabViewController.h"
#include "Keel2Kit/window/SidebarSplitViewController.h"
#include "platform/ui/commands/Modifiers.h"
#include "platform/ui/document/WindowController.h"

#include <QApplication>
#include <QKeyEvent>
#include <QVBoxLayout>
#include <QWidgetAction>

namespace vantry {

Keel2BaseRepoWindow::Keel2BaseRepoWindow(QWidget* parent)
    : RepositoryWindow(parent), m_toolbar(new BaseRepoToolbar(this)) {
  setObjectName(QStringLiteral("RepositoryWindow"));
  setWindowFlag(Qt::Window);
  kitToolbar::installAtTop(*this, *m_toolbar);
  // Modifier keys go to the focus widget, not to the window: they are seen
  // on their way to any widget of this window.
  qApp->installEventFilter(this);
}

// With the filter taken off first, events sent while the base classes tear down their widgets no
// longer pass through this object.
Keel2BaseRepoWindow::~Keel2BaseRepoWindow() { qApp->removeEventFilter(this); }

// The split held so far is deleted before the new one is stored, so `split` must be a different
// object. Null leaves the window without content, and the split look-ups then return null.
void Keel2BaseRepoWindow::setMainSplitViewController(MainSplitViewController* split) {
  delete m_split.data();
  m_split = split;
  // The cast is unchecked: the window's layout must be a vertical box by now. Stretch 1 gives the
  // split the height the toolbar leaves over.
  if (split) static_cast<QVBoxLayout*>(layout())->addWidget(split, 1);
}

MainTabViewController* Keel2BaseRepoWindow::mainTabViewController() const {
  return mainSplitChild<MainTabViewController>();
}

InfoTabViewController* Keel2BaseRepoWindow::infoTabViewController() const {
  return mainSplitChild<InfoTabViewController>();
}

SidebarSplitViewController* Keel2BaseRepoWindow::sidebarSplitViewController() const {
  return mainSplitChild<SidebarSplitViewController>();
}

CommitListViewController* Keel2BaseRepoWindow::commitListViewController() const {
  const SidebarSplitViewController* sidebar = sidebarSplitViewController();
  return sidebar ? sidebar->commitListViewController() : nullptr;
}

CommitListTableView* Keel2BaseRepoWindow::commitListTableView() const {
  const CommitListViewController* list = commitListViewController();
  return list ? list->tableView() : nullptr;
}

Keel2ViewController* Keel2BaseRepoWindow::keel2ViewController() const {
  // A cast across to an unrelated interface: a window without a controller, or with one that does
  // not implement the interface, ends as null here.
  const auto* owner =
      dynamic_cast<const HasKeel2ViewController*>(platform::ui::WindowController::of(window()));
  return owner ? owner->keel2ViewController() : nullptr;
}

void Keel2BaseRepoWindow::toggleToolbarShown() {
  // isHidden() tells whether the toolbar itself was hidden. isVisible() is also false while the
  // whole window is off screen, and the toggle would then show a toolbar it should hide.
  m_toolbar->setVisible(m_toolbar->isHidden());
  m_toolbar->saveConfiguration();
  const std::shared_ptr<RepositoryController> controller = repositoryController();
  const std::shared_ptr<RepositoryControllerDelegate> delegate =
      controller ? controller->delegate() : nullptr;
  // The document is found as the repository controller's delegate, and the shared pointer above
  // keeps it alive during the call. Another kind of delegate is not told.
  if (auto* document = dynamic_cast<Keel2BaseRepoDocument*>(delegate.get()))
    document->toolbarDidToggleVisibility();
}

SearchField* Keel2BaseRepoWindow::searchField() const {
  for (QAction* item : m_toolbar->actions()) {
    if (item->objectName() != QStringLiteral("search")) continue;
    const auto* view = qobject_cast<QWidgetAction*>(item);
    QWidget* widget = view ? view->defaultWidget() : nullptr;
    // The field is either the item's own widget or nested inside it. Both returns end the scan, so
    // a second item of that name is not looked at.
    if (auto* field = qobject_cast<SearchField*>(widget)) return field;
    return widget ? widget->findChild<SearchField*>() : nullptr;
  }
  return nullptr;
}

SearchField* Keel2BaseRepoWindow::focusedSearchField() const {
  auto* field = qobject_cast<SearchField*>(QApplication::focusWidget());
  // The focus widget is the application's, so a search field focused in another window has to be
  // ruled out.
  return field && field->window() == this ? field : nullptr;
}

std::optional<DiffContext> Keel2BaseRepoWindow::repositoryDiffContext() const {
  const std::shared_ptr<RepositoryController> controller = repositoryController();
  const std::shared_ptr<RepositoryControllerDelegate> delegate =
      controller ? controller->delegate() : nullptr;
  const auto* document = dynamic_cast<const RepositoryDocument*>(delegate.get());
  if (!document) return std::nullopt;
  return document->diffContext();
}

void Keel2BaseRepoWindow::interpretKeyEvent(const QKeyEvent& event) {
  SearchField* field = searchField();
  if (!field) return;
  // Gaining the focus puts the caret after the text: the key goes on with
  // the search instead of replacing it.
  field->setFocus(Qt::OtherFocusReason);
  // sendEvent needs an event it may modify, and it delivers before returning, so a copy on the
  // stack is enough. The copy passes through eventFilter again on its way to the field.
  QKeyEvent copy(QEvent::KeyPress, event.key(), event.modifiers(), event.text(), event.isAutoRepeat(),
                 event.count());
  QCoreApplication::sendEvent(field, &copy);
}

bool Keel2BaseRepoWindow::routesToSearch(const QObject* watched, const QEvent* event) const {
  switch (event->type()) {
    case QEvent::KeyPress: {
      // Qt hands a key to the focus widget, or to the active window without
      // one, and again to each parent that leaves it.
      const QWidget* focus = QApplication::focusWidget();
      // The comparison has to come before the cast, since it proves that `watched` is a widget.
      // With neither a focus widget nor an active window it compares with null and fails.
      return watched == (focus ? focus : static_cast<const QObject*>(QApplication::activeWindow())) &&
             static_cast<const QWidget*>(watched)->window() == this;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
      // Qt delivers a click to the native window object first, which is no widget; isWidgetType()
      // skips that delivery and guards the cast.
      return watched->isWidgetType() && static_cast<const QWidget*>(watched)->window() == this;
    default:
      return false;
  }
}

// Sees the events of the whole application. The Option state is published first, so it stays right
// even when the event is then stopped. The event's type and target are checked before the toolbar
// is scanned for a field, and a false from the routing ends the delivery.
bool Keel2BaseRepoWindow::eventFilter(QObject* watched, QEvent* event) {
  if (const std::optional<bool> held = platform::ui::optionKeyAfter(watched, event, this))
    m_isOptionKeyPressed.send(*held);
  // Without a search field there is nothing to route to.
  if (routesToSearch(watched, event) && searchField() &&
      !SearchKeyRouting::handleWindowKeyEvent(*this, this, event))
    return true;
  return RepositoryWindow::eventFilter(watched, event);
}

}  // namespace vantry
