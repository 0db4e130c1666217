/*
 * Builds a window's menu bar from a static table of entries, each tying a title and an optional
 * shortcut to a command. install() makes a QMenu for each menu in menus(), fills them from
 * entries() with actions made by the shared CommandRouter, and then places the bar in the window.
 * Every window passed in gets a bar of its own, while the table is built once and shared. The
 * Window menu alone changes its items here afterwards: listWindows() rewrites its tail when it
 * opens and when the focus window changes.
 */
#include "app/shell/MainMenu.h"

#include "GitKit/document/RepositoryDocument.h"
#include "Keel2Kit/compare/Keel2ViewController.h"
#include "Keel2Kit/difftool/IgnoreWhitespaceToolbarItem.h"
#include "Keel2Kit/documents/Keel2BaseDocument.h"
#include "Keel2Kit/documents/Keel2BaseRepoDocument.h"
#include "Keel2Kit/window/Keel2BaseRepoWindowController.h"
#include "app/comparison/ComparisonDocument.h"
#include "app/repository/VantryRepoDocument.h"
#include "app/shell/ApplicationCommands.h"
#include "app/shell/DebugMenu.h"
#include "app/shell/WindowList.h"
#include "platform/ui/Localized.h"
#include "platform/ui/commands/CommandRouter.h"

#include <QGuiApplication>
#include <QLayout>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QProxyStyle>
#include <QWindow>

#include <map>

namespace vantry::app {

namespace {

// The object name by which menuBar() finds the bar again; install() relies on it to avoid adding a
// second one.
constexpr const char* kMenuBarName = "MainMenuBar";

// Turns a combination such as ctrl | Qt::Key_N into the one-step sequence that the table's
// shortcut column holds.
QKeySequence keys(QKeyCombination combination) { return QKeySequence(combination); }

// The application's style, except that Alt pressed and released alone
// leaves the keyboard where it is: Alt is the option key, held to show what
// a click would do, and the bar must not take the keys that follow it. Its
// mnemonics (Alt+F) still open the menus.
class MenuBarStyle : public QProxyStyle {
 public:
  // Answers a single hint itself and passes the others on, so the rest of the bar looks and
  // behaves as in the application's style.
  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* returnData) const override {
    if (hint == SH_MenuBar_AltKeyNavigation) return 0;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
  }
};

// Marks the actions that listWindows() added, the separator included, so that the next listing
// removes exactly those and leaves the fixed items from the table alone.
constexpr const char* kWindowItemProperty = "vantryWindowListItem";

// The window menu ends with the open windows, listed afresh each time it
// opens; the one the menu bar belongs to is checked.
void listWindows(QMenu* menu, const QWidget* own) {
  // actions() returns a list of its own, so taking actions out of the menu does not disturb the
  // loop.
  for (QAction* action : menu->actions()) {
    if (!action->property(kWindowItemProperty).toBool()) continue;
    menu->removeAction(action);
    delete action;
  }
  const std::vector<WindowList::Item> items = WindowList::items();
  // Without windows the separator is left out too, so the menu does not end in a stray line.
  if (items.empty()) return;
  QAction* separator = menu->addSeparator();
  separator->setProperty(kWindowItemProperty, true);
  for (const WindowList::Item& item : items) {
    // A title's "&" is a character, not a mnemonic.
    QString text = item.title;
    // replace() changes the string in place, hence the copy of the title. A window titled "R&D" is
    // added as "R&&D" and shown as "R&D"; added unchanged, it would lose the "&" and underline the
    // D.
    QAction* action = menu->addAction(text.replace(QLatin1Char('&'), QLatin1String("&&")));
    action->setProperty(kWindowItemProperty, true);
    // Choosing a checkable item toggles its mark, but the next listing makes the items anew and so
    // puts the mark right again.
    if (item.window == own) {
      action->setCheckable(true);
      action->setChecked(true);
    }
    // The window is captured by value because `item` refers into a vector that is gone when this
    // function returns. With `menu` as the context, the connection ends with the menu at the
    // latest.
    QObject::connect(action, &QAction::triggered, menu,
                     [window = item.window] { WindowList::bringToFront(window.data()); });
  }
}

}  // namespace

// The order is that of the bar from left to right. A menu that any entry names has to be listed
// here, since install() creates menus from this list only.
const std::vector<MainMenu::Menu>& MainMenu::menus() {
  static const std::vector<Menu> order = {Menu::file,       Menu::edit,   Menu::view, Menu::merge, Menu::go,
                                          Menu::repository, Menu::window, Menu::help, Menu::debug};
  return order;
}

// The "&" stands before the mnemonic letter, so "&File" opens with Alt+F. A new title needs a
// letter no other menu uses; the debug title has none.
QString MainMenu::title(Menu menu) {
  using platform::ui::L;
  switch (menu) {
    case Menu::file:
      return L("menu.file", "&File");
    case Menu::edit:
      return L("menu.edit", "&Edit");
    case Menu::view:
      return L("menu.view", "&View");
    case Menu::merge:
      return L("menu.merge", "&Merge");
    case Menu::go:
      return L("menu.go", "&Go");
    case Menu::repository:
      return L("menu.repository", "&Repository");
    case Menu::window:
      return L("menu.window", "&Window");
    case Menu::help:
      return L("menu.help", "&Help");
    case Menu::debug:
      return L("menu.debug", "Debug");
  }
  // Reached only for a value outside the enumeration. The switch has no default case, so a
  // compiler can warn when a new menu is left without a title.
  return QString();
}

// The table keeps title keys and fallback texts rather than translated titles; install() looks the
// words up each time it builds a bar. The returned reference stays valid for the rest of the run.
const std::vector<MainMenu::Entry>& MainMenu::entries() {
  using namespace applicationCommands;
  constexpr auto ctrl = Qt::ControlModifier;
  constexpr auto alt = Qt::AltModifier;
  constexpr auto shift = Qt::ShiftModifier;
  // Filled by the first call and never changed after that. The lambda needs no capture for the
  // modifiers, as they are compile-time constants.
  static const std::vector<Entry> table = [] {
    // A row holds the menu, the title's key, its fallback text, the command, the shortcut and,
    // where given, the role. A row with an empty command is a separator. Rows of one menu appear
    // in the order they have here; how rows of different menus are mixed makes no difference,
    // because install() sorts them out by the first column.
    std::vector<Entry> entries = {
        {Menu::file, "menu.file.new-comparison", "New Comparison", kNewDocument, keys(ctrl | Qt::Key_N)},
        {Menu::file, "menu.file.open", "Open\u2026", kOpenDocument, keys(ctrl | Qt::Key_O)},
        {Menu::file, "menu.file.new-merge", "New Merge", ComparisonDocument::kNewMergeCommand, {}},
        {Menu::file, nullptr, nullptr, {}, {}},
        {Menu::file, "menu.file.save", "Save", Keel2BaseRepoDocument::kSaveDocumentCommand,
         keys(ctrl | Qt::Key_S)},
        {Menu::file, "menu.file.close", "Close Window", kPerformClose, keys(ctrl | Qt::Key_W)},
        {Menu::file, nullptr, nullptr, {}, {}},
        {Menu::file,
         "menu.file.install-command-line-tool",
         "Install Command Line Tool\u2026",
         kInstallCommandLineTool,
         {}},
        {Menu::file, nullptr, nullptr, {}, {}},
        {Menu::file, "menu.file.quit", "Quit", kTerminate, keys(ctrl | Qt::Key_Q), QAction::QuitRole},

        {Menu::edit, "menu.edit.undo", "Undo", kUndo, keys(ctrl | Qt::Key_Z)},
        {Menu::edit, "menu.edit.redo", "Redo", kRedo, keys(ctrl | shift | Qt::Key_Z)},
        {Menu::edit, nullptr, nullptr, {}, {}},
        {Menu::edit, "menu.edit.cut", "Cut", kCut, keys(ctrl | Qt::Key_X)},
        {Menu::edit, "menu.edit.copy", "Copy", kCopy, keys(ctrl | Qt::Key_C)},
        {Menu::edit, "menu.edit.paste", "Paste", kPaste, keys(ctrl | Qt::Key_V)},
        {Menu::edit, "menu.edit.select-all", "Select All", kSelectAll, keys(ctrl | Qt::Key_A)},
        {Menu::edit, "menu.edit.deselect-all", "Deselect All", RepositoryDocument::kDeselectAllCommand, {}},
        {Menu::edit, nullptr, nullptr, {}, {}},
        {Menu::edit, "menu.edit.find", "Find\u2026", kFind, keys(ctrl | Qt::Key_F)},
        {Menu::edit, nullptr, nullptr, {}, {}},
        {Menu::edit, "menu.edit.preferences", "Preferences\u2026", kShowPreferences,
         keys(ctrl | Qt::Key_Comma), QAction::PreferencesRole},

        {Menu::view,
         "menu.view.ignore-whitespace",
         "Ignore Whitespace",
         IgnoreWhitespaceToolbarItem::kToggleIgnoreWhitespaceCommand,
         {}},
        {Menu::view, "menu.view.swap-sides", "Swap Sides", Keel2BaseDocument::kSwapSidesCommand, {}},
        {Menu::view, "menu.view.toggle-info", "Show Info", Keel2BaseRepoWindowController::kToggleInfoCommand,
         keys(ctrl | Qt::Key_I)},
        {Menu::view, nullptr, nullptr, {}, {}},
        {Menu::view, "menu.view.bigger", "Bigger", kIncreaseFontSize, keys(ctrl | Qt::Key_Plus)},
        {Menu::view, "menu.view.smaller", "Smaller", kDecreaseFontSize, keys(ctrl | Qt::Key_Minus)},

        {Menu::merge, "menu.merge.choose-left", "Choose Left", Keel2ViewController::kChooseLeft,
         keys(ctrl | Qt::Key_Right)},
        {Menu::merge, "menu.merge.choose-both-left-first", "Choose Both (Left First)",
         Keel2ViewController::kChooseBothLeftFirst, keys(ctrl | alt | Qt::Key_Right)},
        {Menu::merge,
         "menu.merge.choose-all-from-left",
         "Choose All From Left",
         Keel2ViewController::kChooseAllFromLeft,
         {}},
        {Menu::merge, nullptr, nullptr, {}, {}},
        {Menu::merge, "menu.merge.choose-right", "Choose Right", Keel2ViewController::kChooseRight,
         keys(ctrl | Qt::Key_Left)},
        {Menu::merge, "menu.merge.choose-both-right-first", "Choose Both (Right First)",
         Keel2ViewController::kChooseBothRightFirst, keys(ctrl | alt | Qt::Key_Left)},
        {Menu::merge,
         "menu.merge.choose-all-from-right",
         "Choose All From Right",
         Keel2ViewController::kChooseAllFromRight,
         {}},

        {Menu::go, "menu.go.next-change", "Next Change", Keel2ViewController::kNextChange,
         keys(alt | Qt::Key_Down)},
        {Menu::go, "menu.go.previous-change", "Previous Change", Keel2ViewController::kPreviousChange,
         keys(alt | Qt::Key_Up)},
        {Menu::go, nullptr, nullptr, {}, {}},
        {Menu::go, "menu.go.next-conflict", "Next Conflict", Keel2ViewController::kNextConflict,
         keys(ctrl | Qt::Key_Down)},
        {Menu::go, "menu.go.previous-conflict", "Previous Conflict", Keel2ViewController::kPreviousConflict,
         keys(ctrl | Qt::Key_Up)},

        {Menu::repository,
         "menu.repository.show-repository",
         "Show Repository",
         Keel2BaseDocument::kOpenRepositoryDocumentCommand,
         {}},
        {Menu::repository,
         "menu.repository.show-workspace",
         "Show Workspace",
         Keel2BaseDocument::kShowWorkspaceCommand,
         {}},
        {Menu::repository,
         "menu.repository.show-conflicts",
         "Show Conflicts",
         Keel2BaseDocument::kShowConflictsCommand,
         {}},
        {Menu::repository, nullptr, nullptr, {}, {}},
        {Menu::repository,
         "menu.repository.choose-ours",
         "Choose Ours",
         VantryRepoDocument::kToggleOursSelectionCommand,
         {}},
        {Menu::repository,
         "menu.repository.choose-theirs",
         "Choose Theirs",
         VantryRepoDocument::kToggleTheirsSelectionCommand,
         {}},
        {Menu::repository,
         "menu.repository.resolve",
         "Resolve",
         VantryRepoDocument::kResolveSelectedFileCommand,
         {}},
        {Menu::repository, "menu.repository.revert", "Revert", VantryRepoDocument::kRevertCommand, {}},
        {Menu::repository,
         "menu.repository.open-merge-tool",
         "Open in Merge Tool",
         VantryRepoDocument::kOpenMergeToolCommand,
         {}},
        {Menu::repository, nullptr, nullptr, {}, {}},
        {Menu::repository,
         "menu.repository.compare-changesets",
         "Compare Selected Changesets",
         Keel2BaseRepoWindowController::kCompare2ChangesetsCommand,
         {}},
        {Menu::repository,
         "menu.repository.open-in-new-tab",
         "Open Diff in New Window",
         Keel2BaseRepoDocument::kOpenDiffToolInNewTabCommand,
         {}},
        {Menu::repository, nullptr, nullptr, {}, {}},
        {Menu::repository,
         "menu.repository.delete-search-indexes",
         "Delete Search Indexes",
         kDeleteSearchIndexes,
         {}},

        {Menu::window, "menu.window.welcome", "Welcome to Vantry", kShowWelcome, {}},

        {Menu::help, "menu.help.release-notes", "Release Notes", kGoToReleaseNotes, {}},
        {Menu::help, "menu.help.send-feedback", "Send Feedback\u2026", kSendFeedback, {}},
        {Menu::help,
         "menu.help.check-for-updates",
         "Check for Updates\u2026",
         kCheckForUpdates,
         {},
         QAction::ApplicationSpecificRole},
        {Menu::help, nullptr, nullptr, {}, {}},
        {Menu::help, "menu.help.about", "About Vantry", kShowAbout, {}, QAction::AboutRole},
    };
    // The debug items follow the fixed rows and carry no shortcut. They are read just this once,
    // so an item that DebugMenu::items() gained later would not reach a menu.
    for (const DebugMenu::Item& item : DebugMenu::items())
      entries.push_back({Menu::debug, item.titleKey, item.title, item.command, {}});
    return entries;
  }();
  return table;
}

// Only direct children are searched, so a bar inside a nested widget is not taken for the window's
// own. A null window has no bar.
QMenuBar* MainMenu::menuBar(const QWidget* window) {
  return window ? window->findChild<QMenuBar*>(QLatin1String(kMenuBarName), Qt::FindDirectChildrenOnly)
                : nullptr;
}

// `window` must not be null. A repeated call returns the bar already there and adds no further
// menus or connections. A new bar is built in two passes, first the empty menus in bar order and
// then their items, so that an entry finds its menu wherever it stands in the table.
QMenuBar* MainMenu::install(QWidget* window) {
  if (QMenuBar* existing = menuBar(window)) return existing;
  auto* main = qobject_cast<QMainWindow*>(window);
  // A plain widget can hold a menu bar only through its layout. This is tested before anything is
  // created, so giving up leaves the window unchanged.
  if (!main && !window->layout()) return nullptr;
  auto* bar = new QMenuBar(window);
  bar->setObjectName(QLatin1String(kMenuBarName));
  auto* style = new MenuBarStyle;
  // QWidget::setStyle() does not take ownership; the parent is what deletes the style along with
  // the bar.
  style->setParent(bar);
  bar->setStyle(style);
  platform::ui::CommandRouter& router = platform::ui::CommandRouter::shared();
  std::map<Menu, QMenu*> built;
  for (const Menu menu : menus()) {
    // A hidden menu stays out of the bar: the bar's accessible tree lists
    // every action of the bar, the invisible ones too.
    QMenu* made = isHidden(menu) ? new QMenu(title(menu), bar) : bar->addMenu(title(menu));
    // Hidden menus are built like the rest, so their entries need no special path below and their
    // actions still exist.
    made->menuAction()->setVisible(!isHidden(menu));
    built[menu] = made;
  }
  for (const Entry& entry : entries()) {
    // For a menu missing from menus(), the index operator would insert a null pointer, and the
    // next use of `menu` would crash.
    QMenu* menu = built[entry.menu];
    if (entry.command.isEmpty()) {
      menu->addSeparator();
      continue;
    }
    // A hidden menu's items never take a key.
    const QKeySequence shortcut = isHidden(entry.menu) ? QKeySequence() : entry.shortcut;
    QAction* action =
        router.makeAction(entry.command, platform::ui::L(entry.titleKey, entry.title), menu, shortcut);
    // The role lets a platform with an application menu, such as macOS, move items like Quit,
    // Preferences and About there. It is set before the action enters the menu.
    action->setMenuRole(entry.role);
    menu->addAction(action);
  }
  // QMenu::isEmpty() disregards separators and invisible actions, so a menu holding nothing else
  // is hidden. That is the fate of the debug menu when DebugMenu::items() is empty.
  for (const auto& [menu, made] : built)
    if (made->isEmpty()) made->menuAction()->setVisible(false);
  QMenu* windows = built[Menu::window];
  // The QPointer turns null if the window is destroyed first, so a late call compares against null
  // rather than a dangling address.
  const auto relist = [windows, window = QPointer<QWidget>(window)] { listWindows(windows, window.data()); };
  // A direct call, so the list is already fresh when the menu appears. In this connection and the
  // next, `windows` is the context object: the application outlives the menu, and without that
  // context its signal would go on calling a lambda that holds a deleted menu.
  QObject::connect(windows, &QMenu::aboutToShow, windows, relist);
  // Read unopened too (a screen reader, a global menu): a window that opens
  // or closes changes the active window. Queued: a closing window is still
  // being taken apart as the active window changes.
  QObject::connect(qApp, &QGuiApplication::focusWindowChanged, windows, relist, Qt::QueuedConnection);
  // Both ways keep the bar a direct child of the window, which is where menuBar() looks for it.
  if (main)
    main->setMenuBar(bar);
  else
    window->layout()->setMenuBar(bar);
  // The router is handed the bar once its menus and fixed items are complete and it has its place
  // in the window.
  router.watch(bar);
  return bar;
}

}  // namespace vantry::app
