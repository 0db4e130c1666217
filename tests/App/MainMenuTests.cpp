/*
 * Drives the application's menu bar through real windows and checks which items are enabled where,
 * what their keys do, how the Window menu lists windows and that the debug menu stays hidden. The
 * tests that share a fixture open a git folder through the controller, add comparison or merge
 * documents where they need them, and pump the main loop until asynchronous results arrive. Items
 * are mostly read through a helper that emits the menu's aboutToShow first, so their state is the
 * one a user would see. A window has to be active and the intended widget focused before a command
 * or key is sent, because the target is looked up from the focus. Documents built by the fixture's
 * tests are kept in the fixture and closed after the test body has ended.
 */
#include "GitCore/git/Repository.h"
#include "GitCore/repository/RepositoryController.h"
#include "GitKit/difftext/DiffTextAttributes.h"
#include "GitKit/diffview/DiffTextView.h"
#include "Keel2Core/compare/SegmentAttributes.h"
#include "Keel2Kit/compare/Keel2ViewController.h"
#include "Keel2Kit/difftool/IgnoreWhitespaceToolbarItem.h"
#include "Keel2Kit/documents/Keel2BaseDocument.h"
#include "Keel2Kit/documents/Keel2BaseRepoDocument.h"
#include "Keel2Kit/window/Keel2BaseRepoWindowController.h"
#include "Keel2Kit/window/MergeToolWindow.h"
#include "app/comparison/ComparisonDocument.h"
#include "app/comparison/ComparisonWindowController.h"
#include "app/merge/FileMergeDocument.h"
#include "app/merge/FileMergeWindowController.h"
#include "app/repository/VantryRepoDocument.h"
#include "app/shell/AppDelegate.h"
#include "app/shell/ApplicationCommands.h"
#include "app/shell/DebugMenu.h"
#include "app/shell/MainMenu.h"
#include "platform/UserDefaults.h"
#include "platform/ui/commands/CommandRouter.h"
#include "platform/ui/text/TextFindBar.h"
#include "tests/App/AppTestSupport.h"
#include "tests/Keel2Kit/DocumentClosing.h"
#include "tests/Keel2Kit/GitRepositoryFixture.h"
#include "tests/Keel2Kit/MergeFixture.h"
#include "tests/PlatformUi/ScriptedDialogs.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <map>
#include <set>

using namespace vantry;
using namespace vantry::app;
using vantry::test::MergeSegment;

namespace {

QString s(const char* text) { return QString::fromUtf8(text); }

// The item of `command` in `window`'s menu bar, validated as its menu
// validates it before it shows; null when the bar has none.
QAction* validatedItem(QWidget* window, const QString& command) {
  // Looks at the direct items of the top-level menus and does not go down into submenus.
  QMenuBar* bar = MainMenu::menuBar(window);
  if (!bar) return nullptr;
  for (QAction* top : bar->actions()) {
    QMenu* menu = top->menu();
    if (!menu) continue;
    for (QAction* item : menu->actions()) {
      if (platform::ui::CommandRouter::commandOf(item) != command) continue;
      // Emitting the signal by hand runs the slots that refresh the menu without popping it up.
      // The item was found before the signal and is returned after it, so those slots may change
      // its state but must not delete it. The state is a snapshot: callers ask again after a step
      // that may change it.
      Q_EMIT menu->aboutToShow();
      return item;
    }
  }
  return nullptr;
}

// A failed ASSERT in a helper returns from the helper alone, so callers wrap this in
// ASSERT_NO_FATAL_FAILURE to stop the test as well.
void activate(QWidget* window) {
  window->show();
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window));
}

// Needs no window or document, since it walks the static table alone. Rows without a command are
// skipped, as are rows without a key in the key check.
TEST(MainMenuTable, NamesEachCommandOnceAndGivesNoKeyTwice) {
  std::set<QString> commands;
  // Maps a key to the command that took it first, so that a clash can name the other holder.
  std::map<QKeySequence, QString> keys;
  for (const MainMenu::Entry& entry : MainMenu::entries()) {
    if (entry.command.isEmpty()) continue;
    SCOPED_TRACE(entry.command.toStdString());
    EXPECT_TRUE(commands.insert(entry.command).second) << "one item a command";
    // An empty QString and a null one compare equal, so this fails for a null title as well as for
    // an empty one.
    EXPECT_NE(QString::fromUtf8(entry.title), QString()) << "every item has a title";
    if (entry.shortcut.isEmpty()) continue;
    // emplace leaves an existing entry in place and returns an iterator to it. If two commands
    // share a key, `inserted` is false for the second and `where` still points at the first, which
    // the message prints.
    const auto [where, inserted] = keys.emplace(entry.shortcut, entry.command);
    EXPECT_TRUE(inserted) << "the key of " << where->second.toStdString() << " too";
  }
}

// Each kind of window the application shows, with its menu bar: which
// items its chain enables, and that every item of the table reaches some
// window or the application.
class MainMenuWindows : public vantry::test::GitRepositoryFixture {
 protected:
  // The base class goes first because it prepares the repository that the file is written to. The
  // commit gives the repository some history before a test opens it.
  void SetUp() override {
    GitRepositoryFixture::SetUp();
    write(s("file.txt"), "one\n");
    commitAll();
  }
  // Runs after the test body's locals, the AppDelegate among them, are gone. The documents the
  // test built itself are closed first, then those the controller opened, and the repository
  // fixture is taken down last, when no open document should still be using it.
  void TearDown() override {
    EXPECT_TRUE(vantry::test::closeDocuments(documents));
    documents.clear();
    EXPECT_TRUE(vantry::test::closeDocuments(controller.controller->documents()));
    GitRepositoryFixture::TearDown();
  }

  vantry::app::test::ControllerFixture controller;
  vantry::test::ScriptedAlerts alerts;
  // Documents the tests build without the controller. The shared pointers keep them alive past the
  // end of the test body, so that TearDown can close them; a test that builds such a document has
  // to add it here.
  std::vector<std::shared_ptr<platform::ui::Document>> documents;
};

// Sets up four windows, one of each kind, then activates them in turn and compares a sample of
// items with a table. A second pass over the whole menu table checks that its commands have a
// target somewhere.
TEST_F(MainMenuWindows, EachWindowKindEnablesTheItemsItsChainAnswers) {
  AppDelegate delegate(*controller.controller);
  using namespace applicationCommands;

  // The welcome window stands for every window whose chain reaches only the
  // application.
  delegate.showWelcome();
  QWidget* welcome = delegate.welcomeWindow();
  ASSERT_NE(MainMenu::menuBar(welcome), nullptr);

  auto comparison = std::make_shared<ComparisonDocument>();
  comparison->makeWindowControllers();
  comparison->comparisonWindowController()->showWindow();
  documents.push_back(comparison);

  auto merge = std::make_shared<FileMergeDocument>();
  merge->makeWindowControllers();
  FileMergeWindowController* mergeController = merge->mergeWindowController();
  // The spy is connected before the entries are set, so a load that finishes quickly is still
  // recorded.
  QSignalSpy loaded(mergeController, &FileMergeWindowController::loadDidFinish);
  // The two texts agree in their first and last lines and differ in the second, so there is one
  // change to step to and choose for.
  merge->setEntries(ShelfEntry::clipping(s("same\nleft\nend\n")),
                    ShelfEntry::clipping(s("same\nright\nend\n")));
  // QSignalSpy::wait counts signals that come after the call. If the load were already over,
  // waiting would run into the 20 second limit and fail, hence the check first.
  if (mergeController->isLoading()) {
    ASSERT_TRUE(loaded.wait(20000));
  }
  mergeController->showWindow();
  documents.push_back(merge);
  Keel2ViewController* mergeView = mergeController->keel2ViewController();
  ASSERT_NE(mergeView->pane(MergePane::middle), nullptr);
  MergeToolTextView* middle = mergeView->pane(MergePane::middle)->textView();
  middle->setFocus();
  // Steps to the change between "left" and "right", so that the merge window has a selected change
  // when the table below expects kChooseLeft to be enabled there.
  ASSERT_TRUE(platform::ui::CommandRouter::shared().send({Keel2ViewController::kNextChange, {}, {}}, middle));

  // The application's own repository document, opened as a folder is.
  controller.controller->finishLaunching();
  // Filled in by the callback, which may run later from the main loop. The error is not looked at:
  // an open that yields no document leaves this null and the wait below fails.
  platform::ui::Document* repository = nullptr;
  controller.controller->openDocument(
      QUrl::fromLocalFile(root), true,
      [&](platform::ui::Document* opened, bool, const std::optional<platform::ui::DocumentError>&) {
        repository = opened;
      });
  ASSERT_TRUE(vantry::test::pumpMainUntil([&] { return repository != nullptr; }));
  // The cast checks that the controller made the application's own document class for a folder,
  // not just some document.
  ASSERT_NE(qobject_cast<VantryRepoDocument*>(repository), nullptr);
  ASSERT_FALSE(repository->windowControllers().empty());

  struct Kind {
    const char* name;
    QWidget* window;
  };
  // The order is the column order of the `enabled` lists below; a new kind of window needs a new
  // value in each row of `cases`.
  const std::vector<Kind> kinds = {
      {"welcome", welcome},
      {"comparison", comparison->comparisonWindowController()->window()},
      {"merge", mergeController->window()},
      {"repository", repository->windowControllers().front()->window()},
  };
  struct Case {
    QString command;
    std::vector<bool> enabled;  // in the order of `kinds`
  };
  // Read a row across the windows: kNextConflict with {false, true, true, false} is off in the
  // welcome window, on in the comparison and the merge, and off in the repository window. A
  // command in this table must be in the menu bar of all four windows, even where it is disabled,
  // or the null check ends the test.
  const std::vector<Case> cases = {
      {kNewDocument, {true, true, true, true}},
      {kShowPreferences, {true, true, true, true}},
      {kPerformClose, {true, true, true, true}},
      {Keel2BaseRepoDocument::kSaveDocumentCommand, {false, false, true, false}},
      {Keel2ViewController::kChooseLeft, {false, false, true, false}},
      {Keel2ViewController::kNextConflict, {false, true, true, false}},
      {Keel2BaseRepoWindowController::kToggleInfoCommand, {false, false, false, true}},
      {ComparisonDocument::kNewMergeCommand, {false, false, false, false}},
      {Keel2BaseDocument::kSwapSidesCommand, {false, true, false, false}},
      {IgnoreWhitespaceToolbarItem::kToggleIgnoreWhitespaceCommand, {false, true, false, false}},
  };
  // Collected over all windows, since a command needs a target in just one of them.
  std::map<QString, bool> reached;
  for (size_t k = 0; k < kinds.size(); ++k) {
    SCOPED_TRACE(kinds[k].name);
    ASSERT_NO_FATAL_FAILURE(activate(kinds[k].window));
    ASSERT_NE(MainMenu::menuBar(kinds[k].window), nullptr);
    for (const Case& c : cases) {
      SCOPED_TRACE(c.command.toStdString());
      QAction* item = validatedItem(kinds[k].window, c.command);
      ASSERT_NE(item, nullptr);
      EXPECT_EQ(item->isEnabled(), c.enabled[k]);
    }
    // The search for a target starts at the window's focus widget. A window in which nothing has
    // taken the focus yet returns null, and then the window itself is the start.
    QWidget* focus = kinds[k].window->focusWidget() ? kinds[k].window->focusWidget() : kinds[k].window;
    for (const MainMenu::Entry& entry : MainMenu::entries()) {
      // Asks for a target and not for the enabled state. A command can be off in all four windows,
      // as kNewMergeCommand is in the table above, and still count as reached.
      if (!entry.command.isEmpty() && platform::ui::CommandRouter::shared().target(entry.command, focus))
        reached[entry.command] = true;
    }
  }
  for (const MainMenu::Entry& entry : MainMenu::entries()) {
    if (entry.command.isEmpty()) continue;
    SCOPED_TRACE(entry.command.toStdString());
    // Indexing the map adds a false value for a command that was never recorded, so an unreached
    // command fails here under its own name.
    EXPECT_TRUE(reached[entry.command]) << "known to some window or the application";
  }

  // The comparison's menu item is its toolbar switch, check mark included.
  QWidget* compared = comparison->comparisonWindowController()->window();
  // The loop above left the repository window in front, so the comparison has to be activated
  // again before its item is used.
  ASSERT_NO_FATAL_FAILURE(activate(compared));
  QAction* whitespace = validatedItem(compared, IgnoreWhitespaceToolbarItem::kToggleIgnoreWhitespaceCommand);
  ASSERT_NE(whitespace, nullptr);
  EXPECT_FALSE(whitespace->isChecked());
  whitespace->trigger();
  EXPECT_TRUE(comparison->comparisonWindowController()->isIgnoringWhitespace());
  // Fetched again because the check mark is brought up to date when the menu is about to show; the
  // state read before the trigger would prove nothing.
  whitespace = validatedItem(compared, IgnoreWhitespaceToolbarItem::kToggleIgnoreWhitespaceCommand);
  EXPECT_TRUE(whitespace->isChecked());
}

// The Window menu lists every open window by its title, the menu's own
// checked, and brings the chosen one to the front.
TEST_F(MainMenuWindows, TheWindowMenuListsEveryWindowAndBringsTheChosenOneForward) {
  // The welcome window is shown as well, but the list checked below holds the three document
  // windows. An entry for the welcome window would make the count four and fail.
  AppDelegate delegate(*controller.controller);
  delegate.showWelcome();

  auto comparison = std::make_shared<ComparisonDocument>();
  comparison->makeWindowControllers();
  comparison->shelf().add(
      {ShelfEntry::clipping(s("left words\n")), ShelfEntry::clipping(s("right words\n"))});
  comparison->comparisonWindowController()->showWindow();
  documents.push_back(comparison);

  auto merge = std::make_shared<FileMergeDocument>();
  merge->makeWindowControllers();
  merge->mergeWindowController()->showWindow();
  documents.push_back(merge);

  controller.controller->finishLaunching();
  platform::ui::Document* repository = nullptr;
  controller.controller->openDocument(
      QUrl::fromLocalFile(root), true,
      [&](platform::ui::Document* opened, bool, const std::optional<platform::ui::DocumentError>&) {
        repository = opened;
      });
  ASSERT_TRUE(vantry::test::pumpMainUntil([&] { return repository != nullptr; }));
  ASSERT_FALSE(repository->windowControllers().empty());

  // The positions matter further down: windows[0] is the comparison, whose menu is used, and
  // windows[2] is the repository window, which is brought forward.
  const std::vector<QWidget*> windows = {comparison->comparisonWindowController()->window(),
                                         merge->mergeWindowController()->window(),
                                         repository->windowControllers().front()->window()};
  QWidget* own = windows[0];
  ASSERT_NO_FATAL_FAILURE(activate(own));
  QMenu* menu = nullptr;
  for (QAction* top : MainMenu::menuBar(own)->actions())
    if (top->text() == MainMenu::title(MainMenu::Menu::window)) menu = top->menu();
  ASSERT_NE(menu, nullptr);

  // Listed afresh each time the menu opens.
  for (int opening = 0; opening < 2; ++opening) {
    SCOPED_TRACE(opening == 0 ? "first opening" : "second opening");
    Q_EMIT menu->aboutToShow();
    QStringList listed;
    // Window entries are told from the menu's fixed items by having no command; separators have
    // none either and are left out by name.
    for (QAction* item : menu->actions())
      if (!item->isSeparator() && platform::ui::CommandRouter::commandOf(item).isEmpty())
        listed.append(item->text());
    EXPECT_EQ(listed.size(), qsizetype(windows.size())) << listed.join(QLatin1Char('|')).toStdString();
    for (QWidget* window : windows) {
      SCOPED_TRACE(window->windowTitle().toStdString());
      EXPECT_FALSE(window->windowTitle().isEmpty());
      // Turns a window title into menu text. Qt uses "[*]" in a title as the place of the modified
      // mark, so it is dropped, and a single "&" in menu text marks a mnemonic, so it is doubled.
      // A title "A & B[*]" is looked for as "A && B".
      QString title = window->windowTitle();
      title.remove(QLatin1String("[*]"));
      EXPECT_TRUE(listed.contains(title.replace(QLatin1Char('&'), QLatin1String("&&"))));
    }
  }
  QAction* repositoryItem = nullptr;
  for (QAction* item : menu->actions()) {
    // The same rule as above picks out the window entries, so the check marks of the menu's
    // command items are not judged.
    if (item->isSeparator() || !platform::ui::CommandRouter::commandOf(item).isEmpty()) continue;
    if (item->text() == windows[0]->windowTitle()) {
      EXPECT_TRUE(item->isChecked()) << "the menu's own window is checked";
    } else {
      EXPECT_FALSE(item->isChecked());
    }
    if (item->text() == windows[2]->windowTitle()) repositoryItem = item;
  }
  ASSERT_NE(repositoryItem, nullptr);
  // At this point the comparison is the active window, so the repository window can become active
  // only through this trigger.
  repositoryItem->trigger();
  EXPECT_TRUE(QTest::qWaitForWindowActive(windows[2])) << "the chosen window comes to the front";
}

// A screen reader and a global menu read the menus unopened: the items'
// titles and states and the Window menu's list are right before any menu
// opens, and follow the window that comes forward.
TEST_F(MainMenuWindows, TheMenusAreRightBeforeTheyOpen) {
  // Unlike the tests above, nothing here emits aboutToShow. The states have to become right by
  // themselves, so they are awaited by pumping the main loop.
  AppDelegate delegate(*controller.controller);
  controller.controller->finishLaunching();
  platform::ui::Document* repository = nullptr;
  controller.controller->openDocument(
      QUrl::fromLocalFile(root), true,
      [&](platform::ui::Document* opened, bool, const std::optional<platform::ui::DocumentError>&) {
        repository = opened;
      });
  ASSERT_TRUE(vantry::test::pumpMainUntil([&] { return repository != nullptr; }));
  ASSERT_FALSE(repository->windowControllers().empty());
  QWidget* repositoryWindow = repository->windowControllers().front()->window();
  ASSERT_NO_FATAL_FAILURE(activate(repositoryWindow));

  // Finds a menu by its title without sending it any signal, and returns null if the window has no
  // bar or the bar has no such menu. The cast on the last line gives both returns the same type,
  // which a lambda without a declared return type requires.
  const auto unopened = [](QWidget* window, MainMenu::Menu which) {
    QMenuBar* bar = MainMenu::menuBar(window);
    for (QAction* top : bar ? bar->actions() : QList<QAction*>())
      if (top->text() == MainMenu::title(which)) return top->menu();
    return static_cast<QMenu*>(nullptr);
  };
  const auto listedWindows = [](const QMenu* menu) {
    QStringList listed;
    for (QAction* item : menu->actions())
      if (!item->isSeparator() && platform::ui::CommandRouter::commandOf(item).isEmpty())
        listed.append(item->text());
    return listed;
  };
  // The plain counterpart of validatedItem: it finds the item but does not refresh it, so the
  // state read is the one an unopened menu holds.
  const auto item = [](const QMenu* menu, const QString& command) {
    for (QAction* action : menu->actions())
      if (platform::ui::CommandRouter::commandOf(action) == command) return action;
    return static_cast<QAction*>(nullptr);
  };
  QMenu* repositoryMenu = unopened(repositoryWindow, MainMenu::Menu::repository);
  ASSERT_NE(repositoryMenu, nullptr);
  QAction* ours = item(repositoryMenu, VantryRepoDocument::kToggleOursSelectionCommand);
  QAction* workspace = item(repositoryMenu, Keel2BaseDocument::kShowWorkspaceCommand);
  ASSERT_TRUE(ours && workspace);
  // The title is awaited because the refresh may come some time after the window is activated.
  // Once it is right, the two enabled states are read without further waiting.
  EXPECT_TRUE(vantry::test::pumpMainUntil([&] { return ours->text() == s("Select 'Ours'"); }))
      << ours->text().toStdString();
  EXPECT_FALSE(ours->isEnabled()) << "no conflict list has the focus";
  EXPECT_TRUE(workspace->isEnabled());

  // A window opened afterwards is listed in every window's menu, unopened.
  auto comparison = std::make_shared<ComparisonDocument>();
  comparison->makeWindowControllers();
  comparison->shelf().add({ShelfEntry::clipping(s("left\n")), ShelfEntry::clipping(s("right\n"))});
  comparison->comparisonWindowController()->showWindow();
  documents.push_back(comparison);
  QWidget* comparisonWindow = comparison->comparisonWindowController()->window();
  ASSERT_NO_FATAL_FAILURE(activate(comparisonWindow));
  // Both menus must reach two entries, the repository and the comparison. The repository window is
  // no longer active by now, so its menu has to follow even while it is in the background.
  for (QWidget* window : {repositoryWindow, comparisonWindow}) {
    SCOPED_TRACE(window->windowTitle().toStdString());
    QMenu* windows = unopened(window, MainMenu::Menu::window);
    ASSERT_NE(windows, nullptr);
    EXPECT_TRUE(vantry::test::pumpMainUntil([&] { return listedWindows(windows).size() == 2; }))
        << listedWindows(windows).join(QLatin1Char('|')).toStdString();
  }
  // The comparison's chain has no repository: its Repository items are off.
  QAction* comparisonWorkspace =
      item(unopened(comparisonWindow, MainMenu::Menu::repository), Keel2BaseDocument::kShowWorkspaceCommand);
  ASSERT_NE(comparisonWorkspace, nullptr);
  EXPECT_TRUE(vantry::test::pumpMainUntil([&] { return !comparisonWorkspace->isEnabled(); }));
}

// A repository window's diff, focused, takes Edit > Find and the Go
// menu's change steps, for the working copy's changes and for a commit's:
// the items are enabled and open its find bar and step it from hunk to hunk.
TEST_F(MainMenuWindows, TheRepositoryDiffTakesFindAndTheChangeSteps) {
  // Builds a history whose commit and working copy differ in different lines, then runs the same
  // find and step checks on the diff of each.
  AppDelegate delegate(*controller.controller);
  QByteArray lines;
  for (int i = 1; i <= 40; ++i) lines += "line " + QByteArray::number(i) + "\n";
  write(s("file.txt"), lines);
  commitAll(s("forty lines"));
  write(s("file.txt"), QByteArray(lines).replace("line 3\n", "line three\n").replace("line 30\n", ""));
  const QString changed = commitAll(s("two changes"));
  write(s("file.txt"), QByteArray(lines)
                           .replace("line 3\n", "line three\n")
                           .replace("line 30\n", "")
                           .replace("line 20\n", "line twenty\n"));

  controller.controller->finishLaunching();
  platform::ui::Document* opened = nullptr;
  controller.controller->openDocument(
      QUrl::fromLocalFile(root), true,
      [&](platform::ui::Document* document, bool, const std::optional<platform::ui::DocumentError>&) {
        opened = document;
      });
  ASSERT_TRUE(vantry::test::pumpMainUntil([&] { return opened != nullptr; }));
  auto* repository = qobject_cast<VantryRepoDocument*>(opened);
  ASSERT_NE(repository, nullptr);
  QWidget* window = repository->windowControllers().front()->window();
  ASSERT_NO_FATAL_FAILURE(activate(window));
  const std::shared_ptr<Repository> git = repository->repositoryController()->repository();

  struct Case {
    const char* name;
    Changeset changeset;
    const char* changedLine;  // in this diff only
  };
  const std::vector<Case> cases = {
      {"working copy", Changeset::localCombined(git), "line twenty"},
      {"commit", Changeset::forCommit(*git->commit(*OID::fromRawValue(changed))), "line three"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    repository->setSelectedChangesets({c.changeset});
    DiffTextView* diff = nullptr;
    // The diff is loaded after the selection changes, and a view may still show the previous
    // case's text. Waiting for a visible view that contains this case's own line keeps the old
    // diff from being taken for the new one.
    ASSERT_TRUE(vantry::test::pumpMainUntil(
        [&] {
          for (DiffTextView* view : window->findChildren<DiffTextView*>())
            if (view->isVisible() &&
                view->textStorage()->attributedString().string().contains(s(c.changedLine)))
              diff = view;
          return diff != nullptr;
        },
        std::chrono::seconds(30)));
    diff->setFocus();
    // The menu commands find the diff through the focus, so the checks below mean nothing unless
    // the diff really has it.
    ASSERT_EQ(QApplication::focusWidget(), diff);
    // Puts the caret before the first hunk, which is why the previous step must be off and the
    // next step on.
    diff->setSelectedRange({0, 0});
    const platform::AttributedString& text = diff->textStorage()->attributedString();
    // The hunk a character belongs to, read from the text's attributes; it is null outside a hunk.
    const auto hunkAt = [&](qsizetype at) { return text.attribute(diffHunkAttribute(), at); };
    const qsizetype changedAt = text.string().indexOf(s(c.changedLine));

    QAction* next = validatedItem(window, Keel2ViewController::kNextChange);
    ASSERT_NE(next, nullptr);
    EXPECT_TRUE(next->isEnabled());
    EXPECT_FALSE(validatedItem(window, Keel2ViewController::kPreviousChange)->isEnabled())
        << "no change before the first";
    next->trigger();
    const qsizetype first = diff->selectedRange().location;
    // Compares the attribute objects by identity, so landing in another hunk fails even if that
    // hunk had equal content.
    EXPECT_TRUE(hunkAt(first).isSameObject(hunkAt(changedAt))) << "at the changed line's hunk";
    // The character before the caret belongs to no hunk, so the caret stands on the first
    // character of the hunk and not somewhere inside it.
    EXPECT_TRUE(hunkAt(first - 1).isNull()) << "at its start";
    ASSERT_TRUE(validatedItem(window, Keel2ViewController::kNextChange)->isEnabled());
    next->trigger();
    EXPECT_GT(diff->selectedRange().location, first);
    QAction* previous = validatedItem(window, Keel2ViewController::kPreviousChange);
    ASSERT_TRUE(previous->isEnabled());
    previous->trigger();
    // Stepping forward and back must return to the same position, not just to the same hunk.
    EXPECT_EQ(diff->selectedRange().location, first);

    // Find opens the diff's find bar, and stays offered while its field
    // has the keys.
    QAction* find = validatedItem(window, applicationCommands::kFind);
    ASSERT_NE(find, nullptr);
    EXPECT_TRUE(find->isEnabled());
    find->trigger();
    ASSERT_NE(diff->findBar(), nullptr);
    EXPECT_TRUE(diff->findBar()->isVisible());
    // The focus is now on a widget inside the bar and no longer on the diff. The next check needs
    // this, as it asks for Find to stay enabled from there.
    EXPECT_TRUE(diff->findBar()->isAncestorOf(QApplication::focusWidget()));
    EXPECT_TRUE(validatedItem(window, applicationCommands::kFind)->isEnabled());
    diff->findBar()->setNeedle(s("line 3"));
    diff->findBar()->find(false);
    // Saves a picture of the window when the variable names a folder, and does nothing when it is
    // unset. The case name goes into the file name, as in "repository-diff-find-commit.png", so
    // the cases do not overwrite one another.
    if (const char* folder = std::getenv("VANTRY_GRAB_DIR"))
      window->grab().save(s("%1/repository-diff-find-%2.png").arg(QString::fromLocal8Bit(folder), s(c.name)));
    // Closes the bar so that the next case starts without it.
    diff->hideFindBar();
  }
}

// The developer menu is there and stays hidden; each of its commands reaches
// the application and changes nothing: no window, no stored setting.
TEST(MainMenuDebug, TheDebugMenuIsHiddenAndItsCommandsDoNothing) {
  vantry::app::test::ControllerFixture controller;
  AppDelegate delegate(*controller.controller);
  QMainWindow window;
  QMenuBar* bar = MainMenu::install(&window);
  ASSERT_NE(bar, nullptr);
  QAction* debug = nullptr;
  // Searches the bar's child menus and not its actions, because the debug menu is expected to be
  // absent from the action list, as the check below confirms.
  for (const QMenu* menu : bar->findChildren<QMenu*>(QString(), Qt::FindDirectChildrenOnly))
    if (menu->title() == MainMenu::title(MainMenu::Menu::debug)) debug = menu->menuAction();
  ASSERT_NE(debug, nullptr);
  EXPECT_FALSE(debug->isVisible());
  // Nor does a screen reader find it among the bar's menus.
  EXPECT_FALSE(bar->actions().contains(debug));
  QAccessibleInterface* accessibleBar = QAccessible::queryAccessibleInterface(bar);
  ASSERT_NE(accessibleBar, nullptr);
  ASSERT_GT(accessibleBar->childCount(), 0);
  // The "&" that marks a mnemonic is removed from the title before comparing, since the accessible
  // name is plain text; with it left in, the comparison could pass for the wrong reason.
  for (int index = 0; index < accessibleBar->childCount(); ++index)
    EXPECT_NE(accessibleBar->child(index)->text(QAccessible::Name),
              MainMenu::title(MainMenu::Menu::debug).remove(QLatin1Char('&')));
  ASSERT_EQ(debug->menu()->actions().size(), qsizetype(DebugMenu::items().size()));
  // A shortcut could run an item without its menu being opened, so a hidden menu must not carry
  // one.
  for (const QAction* item : debug->menu()->actions()) EXPECT_TRUE(item->shortcut().isEmpty());

  platform::UserDefaults& defaults = platform::UserDefaults::standard();
  // The bookmark manager the controller made records its first clean-up on
  // its own queue, whenever that ends: the commands must not be blamed.
  ASSERT_TRUE(vantry::test::pumpMainUntil(
      [&] { return defaults.storedKeys().contains(QStringLiteral("BookmarkManager-lastClean")); }));
  // Both snapshots are taken after the wait above, so that the late clean-up entry is already
  // among the keys.
  const QStringList keysBefore = defaults.storedKeys();
  const QWidgetList windowsBefore = QApplication::topLevelWidgets();
  for (const DebugMenu::Item& item : DebugMenu::items()) {
    SCOPED_TRACE(item.command.toStdString());
    // A true result means that some target took the command. Without this check, commands that
    // reached nobody would also leave everything unchanged and pass.
    EXPECT_TRUE(platform::ui::CommandRouter::shared().send({item.command, {}, {}}, &window));
  }
  // Lets work that a command may have queued run before the comparison.
  QApplication::processEvents();
  EXPECT_EQ(defaults.storedKeys(), keysBefore);
  EXPECT_EQ(QApplication::topLevelWidgets(), windowsBefore);
  EXPECT_EQ(controller.controller->documents().size(), 0u);
}

// Seven segments, each with its left, middle and right text. The conflicts are at index 1 and 5
// and have an empty middle, and a one-sided modification lies between them at index 3. The tests
// below refer to segments by these indexes.
std::vector<MergeSegment> twoConflicts() {
  return {
      {SegmentType::context, s("a\n"), s("a\n"), s("a\n")},
      {SegmentType::conflict, s("l\n"), s(""), s("r\n")},
      {SegmentType::context, s("b\n"), s("b\n"), s("b\n")},
      {SegmentType::modification, s("old\n"), s("new\n"), s("new\n")},
      {SegmentType::context, s("c\n"), s("c\n"), s("c\n")},
      {SegmentType::conflict, s("x\n"), s(""), s("y\n")},
      {SegmentType::context, s("d\n"), s("d\n"), s("d\n")},
  };
}

// The choose keys of the menus, pressed with the focus in a pane, where the
// text view would take Ctrl+arrow for a word move: they choose for the
// selected change of the merged result and type nothing.
TEST(MainMenuKeys, TheChooseKeysChooseWithTheFocusInAPane) {
  // Loads the same merge for each case, puts the caret into one segment of the middle pane,
  // presses a key in the focused pane and compares the whole merged text.
  MergeToolWindow window;
  auto* view = new Keel2ViewController;
  // The window takes ownership of the view here, so it is not deleted by hand.
  window.setCentralWidget(view);
  ASSERT_NE(MainMenu::install(&window), nullptr);
  window.resize(1200, 500);
  ASSERT_NO_FATAL_FAILURE(activate(&window));
  const std::vector<MergeSegment> segments = twoConflicts();
  // The merged text with segment 1 holding `chosen`.
  const auto mergedWith = [&](const QString& chosen) {
    QString text;
    for (size_t i = 0; i < segments.size(); ++i) {
      const QString& part = segments[i].middle;
      text += i == 1 ? chosen : part.isEmpty() ? s("\n") : part;
    }
    return text;
  };
  struct Case {
    const char* name;
    MergePane focus;
    std::int64_t selected;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    QString expected;  // segment 1 afterwards
  };
  const Qt::KeyboardModifiers both = Qt::ControlModifier | Qt::AltModifier;
  // The arrow gives the direction in which text moves, so Right takes the left side and Left takes
  // the right side. In the last case the caret is in segment 2, which is context, and the expected
  // "\n" is simply the untouched conflict.
  const std::vector<Case> cases = {
      {"Ctrl+Right chooses left", MergePane::middle, 1, Qt::Key_Right, Qt::ControlModifier, s("l\n")},
      {"Ctrl+Alt+Right chooses both, left first", MergePane::middle, 1, Qt::Key_Right, both, s("l\nr\n")},
      {"Ctrl+Left chooses right", MergePane::middle, 1, Qt::Key_Left, Qt::ControlModifier, s("r\n")},
      {"Ctrl+Alt+Left chooses both, right first", MergePane::middle, 1, Qt::Key_Left, both, s("r\nl\n")},
      {"from a side pane", MergePane::left, 1, Qt::Key_Left, Qt::ControlModifier, s("r\n")},
      {"outside a change nothing is chosen", MergePane::middle, 2, Qt::Key_Right, Qt::ControlModifier,
       s("\n")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Loading again undoes the choice of the case before, so the cases do not depend on their
    // order.
    view->load(vantry::test::mergeTexts(segments));
    QApplication::processEvents();
    MergeToolTextView* middle = view->pane(MergePane::middle)->textView();
    const auto range = rangeOfSegmentIndex(middle->textStorage()->attributedString(), c.selected);
    ASSERT_TRUE(range);
    // The caret of the middle pane selects the change, also in the case where a side pane has the
    // focus.
    middle->setSelectedRange({range->location, 0});
    MergeToolTextView* focus = view->pane(c.focus)->textView();
    focus->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), focus);
    QTest::keyClick(focus, c.key, c.modifiers);
    // Comparing the full text also catches typed characters and a choice that landed in the other
    // conflict.
    EXPECT_EQ(middle->textStorage()->attributedString().string(), mergedWith(c.expected));
  }

  // Alt held and let go alone (to see what Alt and a click would choose)
  // leaves the keys with the pane; the bar does not take them.
  MergeToolTextView* middle = view->pane(MergePane::middle)->textView();
  middle->setFocus();
  // In some styles a menu bar takes the focus when Alt is pressed and released with no other key
  // between, which is the sequence sent here.
  QTest::keyPress(middle, Qt::Key_Alt, Qt::AltModifier);
  QTest::keyRelease(middle, Qt::Key_Alt, Qt::NoModifier);
  QApplication::processEvents();
  EXPECT_EQ(QApplication::focusWidget(), middle);
  EXPECT_EQ(MainMenu::menuBar(&window)->activeAction(), nullptr);
}

// Save's key reaches the merge document through its window's menu bar.
TEST(MainMenuKeys, SavesKeySavesTheMerge) {
  vantry::app::test::ControllerFixture controller;
  AppDelegate delegate(*controller.controller);
  // QTemporaryDir replaces the trailing X characters with a unique name and removes the folder
  // when it goes out of scope.
  QTemporaryDir folder(vantry::app::test::nonTemporaryFolder() + QStringLiteral("/menu-save-XXXXXX"));
  const QString path = QDir(folder.path()).filePath(QStringLiteral("b.txt"));
  {
    // The inner scope closes the file, so its content is written out before the merge reads it.
    QFile out(path);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write("same\nright\nend\n");
  }
  auto merge = std::make_shared<FileMergeDocument>();
  merge->makeWindowControllers();
  FileMergeWindowController* mergeController = merge->mergeWindowController();
  QSignalSpy loaded(mergeController, &FileMergeWindowController::loadDidFinish);
  // The left side is text without a file and the right side is the file on disk, whose path is
  // also the one the panel returns below.
  merge->setEntries(ShelfEntry::clipping(s("same\nleft\nend\n")),
                    ShelfEntry::file(QUrl::fromLocalFile(path)));
  if (mergeController->isLoading()) {
    ASSERT_TRUE(loaded.wait(20000));
  }
  mergeController->showWindow();
  QWidget* window = mergeController->window();
  ASSERT_NE(MainMenu::menuBar(window), nullptr);
  ASSERT_NO_FATAL_FAILURE(activate(window));
  MergeToolTextView* middle = mergeController->keel2ViewController()->pane(MergePane::middle)->textView();
  middle->setFocus();
  // Alt+Down goes to the change and Ctrl+Right chooses its left side, so the merged text now has
  // "left" where the file has "right".
  QTest::keyClick(middle, Qt::Key_Down, Qt::AltModifier);
  QTest::keyClick(middle, Qt::Key_Right, Qt::ControlModifier);
  // Without this the wait after saving could be satisfied at once by a document that had never
  // been edited.
  ASSERT_TRUE(merge->isEdited());
  vantry::test::ScriptedAlerts alerts;
  vantry::test::ScriptedFilePanel panel;
  panel.saveChoice = QUrl::fromLocalFile(path);  // the name the panel proposes
  QTest::keyClick(middle, Qt::Key_S, Qt::ControlModifier);
  EXPECT_TRUE(vantry::test::pumpMainUntil([&] { return !merge->isEdited(); }));
  QFile saved(path);
  ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
  // The file was written with "right" and without "left", so finding "left" shows that the save
  // replaced its content.
  EXPECT_TRUE(saved.readAll().contains("left"));
  // This test has no fixture to close the document for it, so it does so itself, once the merge is
  // saved and no longer edited.
  merge->close();
}

}  // namespace
