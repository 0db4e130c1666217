/*
 * Owns a difftool window and connects its toolbar and commands to the view controllers inside it.
 * The constructor sets the order: default size and saved frame, look-up links, toolbar, commands,
 * and last the signals that revalidate the toolbar. The accessors walk from window() through the
 * split to the panes on every call, and a missing step comes back as null, which the command
 * methods take as nothing to do. State returns to the toolbar through validateToolbarItems, which
 * runs when the window is shown, when a load finishes and when the whitespace setting changes.
 */
#include "Keel2Kit/difftool/DiffToolWindowController.h"

#include "GitKit/document/RepositoryLookups.h"
#include "GitKit/historyview/inspector/CommitInspectorContentView.h"
#include "GitKit/historyview/inspector/CommitInspectorViewController.h"
#include "Keel2Kit/compare/ChangeSummaryToolbarItem.h"
#include "Keel2Kit/compare/Keel2ViewController.h"
#include "Keel2Kit/compare/TrackingSegmentedControl.h"
#include "Keel2Kit/compare/TrackingSeparatorToolbarItem.h"
#include "Keel2Kit/difftool/DiffToolSplitViewController.h"
#include "Keel2Kit/difftool/DiffToolViewController.h"
#include "Keel2Kit/difftool/DiffToolWindow.h"
#include "Keel2Kit/difftool/IgnoreWhitespaceToolbarItem.h"
#include "platform/UserDefaults.h"
#include "platform/ui/Localized.h"
#include "platform/ui/appearance/Icons.h"
#include "platform/ui/commands/CommandRouter.h"
#include "platform/ui/commands/Modifiers.h"
#include "platform/ui/document/Document.h"

#include <QAction>
#include <QEvent>
#include <QToolBar>
#include <QToolButton>

namespace vantry {

using platform::ui::L;

DiffToolWindowController::DiffToolWindowController(QString frameKey, QObject* parent)
    : RepositoryWindowController(std::make_unique<DiffToolWindow>(), parent),
      m_frameKey(std::move(frameKey)) {
  // The base class already holds the window made in the initialiser list, so the cast look-up
  // works from here on.
  DiffToolWindow* own = diffToolWindow();
  // The default size leaves the content area its full height: with a toolbar hint of 40 px the
  // window becomes 1100 by 700. A frame stored under m_frameKey is applied afterwards and so takes
  // precedence over it.
  own->resize(kContentSize + QSize(0, own->toolbar()->sizeHint().height()));
  if (const std::optional<QByteArray> frame = platform::UserDefaults::standard().dataValue(m_frameKey))
    restoreFrame(*own, *frame);
  // The views this controller built answer their look-ups from it.
  if (DiffToolViewController* controller = diffToolViewController()) controller->setWindowController(this);
  if (CommitInspectorViewController* inspector = commitInspectorViewController())
    linkWindowController(inspector->view(), this);
  // buildToolbar hands the inner view controllers to the toolbar items and uses toolbar() without
  // a check, so the window and its split must exist by now.
  buildToolbar();
  addCommands();
  if (DiffToolViewController* controller = diffToolViewController()) {
    // The setting can change by other ways than the toolbar switch, so the items follow the view
    // controller's signal and not the click.
    connect(controller, &DiffToolViewController::ignoreWhitespaceChanged, this,
            &DiffToolWindowController::validateToolbarItems);
    connect(controller, &DiffToolViewController::loadDidFinish, this,
            &DiffToolWindowController::validateToolbarItems);
  }
}

// The handlers look their targets up when they run, so a command that arrives while a pane is
// missing is ignored. Only the whitespace command has a second callback, which supplies its check
// mark and enabled state.
void DiffToolWindowController::addCommands() {
  add(kShowInfoCommand, [this](const platform::ui::Command&) { showInfo(); });
  add(kFilterFileListCommand, [this](const platform::ui::Command&) { filterFileList(); });
  add(
      IgnoreWhitespaceToolbarItem::kToggleIgnoreWhitespaceCommand,
      [this](const platform::ui::Command&) { toggleIgnoreWhitespace(); },
      [this](const platform::ui::Command&, platform::ui::CommandItemState& state) {
        // The view controller may be null here: commandState then reports the command as unchecked
        // and disabled.
        IgnoreWhitespaceToolbarItem::commandState(diffToolViewController(), state);
      });
}

DiffToolWindowController::~DiffToolWindowController() = default;

DiffToolWindow* DiffToolWindowController::diffToolWindow() const {
  // Null when there is no window or it is of another class; the accessors below pass that null on
  // to their callers.
  return qobject_cast<DiffToolWindow*>(window());
}

DiffToolSplitViewController* DiffToolWindowController::splitViewController() const {
  DiffToolWindow* own = diffToolWindow();
  return own ? own->splitViewController() : nullptr;
}

DiffToolViewController* DiffToolWindowController::diffToolViewController() const {
  DiffToolSplitViewController* split = splitViewController();
  return split ? split->diffToolViewController() : nullptr;
}

CommitInspectorViewController* DiffToolWindowController::commitInspectorViewController() const {
  DiffToolSplitViewController* split = splitViewController();
  return split ? split->commitInspectorViewController() : nullptr;
}

Keel2ViewController* DiffToolWindowController::keel2ViewController() const {
  DiffToolViewController* controller = diffToolViewController();
  return controller ? controller->keel2ViewController() : nullptr;
}

QToolBar* DiffToolWindowController::toolbar() const {
  DiffToolWindow* own = diffToolWindow();
  return own ? own->toolbar() : nullptr;
}

QStringList DiffToolWindowController::toolbarItemIdentifiers() const {
  return {kSidebar,
          kDivider,
          kRepo,
          kFlexibleSpace,
          IgnoreWhitespaceToolbarItem::kIdentifier,
          kFlexibleSpace,
          ChangeSummaryToolbarItem::kIdentifier,
          kNav};
}

// Adds the items in the order toolbarItemIdentifiers gives, since a QToolBar lays its actions out
// as they were added. Must run once: a second run would append a second set and overwrite the item
// pointers.
void DiffToolWindowController::buildToolbar() {
  QToolBar* bar = toolbar();
  for (const QString& identifier : toolbarItemIdentifiers()) {
    if (identifier == kFlexibleSpace) {
      kitToolbar::addFlexibleSpace(*bar);
    } else if (identifier == kSidebar) {
      m_sidebarItem = makeSidebarItem();
      bar->addAction(m_sidebarItem);
      // The toolbar makes the button for an action by itself, so the button can be styled and
      // named only after addAction.
      if (auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(m_sidebarItem))) {
        button->setObjectName(kSidebar);
        button->setAutoRaise(false);
        button->setAccessibleName(m_sidebarItem->toolTip());
      }
    } else if (identifier == kDivider) {
      // Without a split there is nothing to track: no separator is added and m_dividerItem stays
      // null.
      if (DiffToolSplitViewController* split = splitViewController()) {
        auto* separator = new TrackingSeparatorToolbarItem(split, 0, bar);
        separator->setObjectName(kDivider);
        m_dividerItem = bar->addWidget(separator);
      }
    } else if (identifier == kRepo) {
      m_repoItem = bar->addWidget(makeRepoItem());
    } else if (identifier == IgnoreWhitespaceToolbarItem::kIdentifier) {
      m_ignoreWhitespace = new IgnoreWhitespaceToolbarItem(bar);
      m_ignoreWhitespace->setDiffToolViewController(diffToolViewController());
      linkWindowController(m_ignoreWhitespace, this);
      QAction* place = bar->addWidget(m_ignoreWhitespace);
      // Inside a QToolBar a widget is shown and hidden through the action addWidget returns;
      // calling setVisible on the widget itself does not work there.
      connect(m_ignoreWhitespace, &IgnoreWhitespaceToolbarItem::shownChanged, place, &QAction::setVisible);
    } else if (identifier == ChangeSummaryToolbarItem::kIdentifier) {
      m_changeSummary = new ChangeSummaryToolbarItem(bar);
      QAction* place = bar->addWidget(m_changeSummary);
      // Connected before the view controller is set, so a change that this call causes already
      // reaches the action. The signal tells only of changes, so the starting state is copied by
      // hand below.
      connect(m_changeSummary, &ChangeSummaryToolbarItem::shownChanged, place, &QAction::setVisible);
      m_changeSummary->setKeel2ViewController(keel2ViewController());
      place->setVisible(m_changeSummary->isShown());
    } else if (identifier == kNav) {
      bar->addWidget(navToolbarItem());
    }
  }
}

QAction* DiffToolWindowController::makeSidebarItem() {
  const QString info = L("Show or hide info", "Show or hide info");
  auto* item = new QAction(platform::ui::Icons::icon(QStringLiteral("sidebar.leading")), info, toolbar());
  item->setObjectName(kSidebar);
  item->setToolTip(info);
  connect(item, &QAction::triggered, this, [this] {
    // The split is looked up at each click and not captured, so a missing one makes the click do
    // nothing.
    if (DiffToolSplitViewController* split = splitViewController()) split->toggleSidebar();
  });
  return item;
}

QWidget* DiffToolWindowController::makeRepoItem() {
  auto* button = new QToolButton(toolbar());
  button->setObjectName(kRepo);
  button->setIcon(platform::ui::Icons::icon(QStringLiteral("rectangle.stack.fill")));
  button->setToolTip(L("common.show-repository", "Show repository"));
  button->setAccessibleName(L("difftool.repository", "Repository"));
  button->setAutoRaise(true);
  // No target: the command goes along the chain to whoever opens the
  // session's repository.
  connect(button, &QToolButton::clicked, button, [button] {
    platform::ui::CommandRouter::shared().send(
        {kOpenRepositoryDocument, {}, platform::ui::currentModifiers()}, button);
  });
  return button;
}

TrackingSegmentedControl* DiffToolWindowController::navToolbarItem() {
  // m_nav is a QPointer: it turns null by itself if the toolbar deletes the control, and the next
  // call then makes a new one instead of returning a dangling pointer.
  if (m_nav) return m_nav;
  TrackingSegmentedControl* control = kitToolbar::makeChangeNavigationControl(toolbar());
  control->setObjectName(kNav);
  connect(control, &platform::ui::SegmentedControl::activated, this, [this](int segment) {
    // Option is read at the moment of the click, so the same segment can step either way from one
    // click to the next.
    navUpOrDown(segment, platform::ui::isOptionHeld(platform::ui::currentModifiers()));
  });
  m_nav = control;
  return control;
}

// Segment 1 with Option held becomes nextChange(true). Any segment number other than 0 and 1 is
// ignored, as is every click while there is no Keel2ViewController.
void DiffToolWindowController::navUpOrDown(int segment, bool option) {
  Keel2ViewController* keel2 = keel2ViewController();
  if (!keel2) return;
  if (segment == 0) {
    keel2->previousChange(option);
  } else if (segment == 1) {
    keel2->nextChange(option);
  }
}

// The pane with the changed files is the sidebar, the first item: the last
// one, the difftool pane, never collapses.
void DiffToolWindowController::showInfo() {
  if (DiffToolSplitViewController* split = splitViewController()) split->showSidebarIfCollapsed();
}

void DiffToolWindowController::filterFileList() {
  DiffToolSplitViewController* split = splitViewController();
  if (!split) return;
  // The sidebar is expanded first, so that the file filter is on screen when the inspector is
  // asked to go to it.
  split->showSidebarIfCollapsed();
  if (CommitInspectorViewController* inspector = split->commitInspectorViewController())
    inspector->filterFileList();
}

void DiffToolWindowController::toggleIgnoreWhitespace() {
  DiffToolViewController* controller = diffToolViewController();
  if (!controller) return;
  // The setting is flipped before the reload, so that the reload starts with the new value in
  // place.
  controller->setIgnoreWhitespace(!controller->ignoreWhitespace());
  controller->reload();
}

// The target is searched from the repository button itself, the same place its click sends from,
// so the button is visible just when a click would find a receiver. Each pointer is tested because
// an item may not have been built.
void DiffToolWindowController::validateToolbarItems() {
  // Shown only where something opens the repository.
  if (m_repoItem)
    m_repoItem->setVisible(platform::ui::CommandRouter::shared().target(
                               kOpenRepositoryDocument, toolbar()->widgetForAction(m_repoItem)) != nullptr);
  if (m_ignoreWhitespace) m_ignoreWhitespace->validate();
  if (m_changeSummary) m_changeSummary->refresh();
}

// An absent value takes the second part off the title again. An empty string is still a value and
// leaves the dash standing.
void DiffToolWindowController::setSubtitle(std::optional<QString> subtitle) {
  m_subtitle = std::move(subtitle);
  updateTitle();
}

void DiffToolWindowController::updateTitle() {
  DiffToolWindow* own = diffToolWindow();
  if (!own) return;
  const QString name = document() ? document()->displayName() : QString();
  // A document named "app" with the subtitle "a1..b2" gives "app — a1..b2", and "app" alone
  // without a subtitle. With no document the name part is empty.
  own->setWindowTitle(m_subtitle ? name + QStringLiteral(" \u2014 ") + *m_subtitle : name);
}

bool DiffToolWindowController::eventFilter(QObject* watched, QEvent* event) {
  if (watched == window()) {
    // The command chain can differ from what it was at construction, so the repository button is
    // checked again each time the window appears.
    if (event->type() == QEvent::Show) validateToolbarItems();
    // The frame is stored at every hide, under the key the constructor reads, so the next window
    // made with that key opens in the same place. The event is not consumed: the base class still
    // gets it.
    if (event->type() == QEvent::Hide)
      platform::UserDefaults::standard().setValue(m_frameKey, diffToolWindow()->saveGeometry());
  }
  return RepositoryWindowController::eventFilter(watched, event);
}

}  // namespace vantry
