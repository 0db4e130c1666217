/*
 * Drives a repository window over a small git repository and checks what the window shows and
 * allows for the document's current selection. The fixture makes the commits, opens the document
 * and shows the window; a test then sets the selected changesets, and the main tabs, the commands
 * and the toolbar items are read back against that selection. The comparison tab is made on
 * demand, so tests fetch its controller only after something has called for it. The last test
 * needs no repository and exercises the split view alone with plain widgets.
 */
#include "GitKit/diffview/DiffTextContainerViewController.h"
#include "GitKit/document/PlaceholderView.h"
#include "GitKit/historyview/list/CommitListModel.h"
#include "GitKit/historyview/list/CommitListViewController.h"
#include "Keel2Kit/compare/ChangeSummaryToolbarItem.h"
#include "Keel2Kit/compare/Keel2HeaderViewController.h"
#include "Keel2Kit/compare/Keel2ViewController.h"
#include "Keel2Kit/difftool/DiffToolViewController.h"
#include "Keel2Kit/difftool/IgnoreWhitespaceToolbarItem.h"
#include "Keel2Kit/window/InfoTabViewController.h"
#include "Keel2Kit/window/MainSplitViewController.h"
#include "UtilityKit/controls/Toolbar.h"
#include "platform/UserDefaults.h"
#include "tests/GitKit/MainQueueMarker.h"
#include "tests/Keel2Kit/RepositoryWindowFixture.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QWidgetAction>

#include <optional>
#include <vector>

using namespace vantry;
using namespace std::chrono_literals;
using test::pumpMainPastQueuedWork;
using test::pumpMainUntil;

namespace {

// Two commits of a.txt, and a stash on top.
class RepositoryWindowTest : public test::RepositoryWindowFixture {
 protected:
  // The order matters: stashing takes the third line out of a.txt again, so the file matches the
  // second commit when the document opens. The document is opened last, after both commits and the
  // stash exist, and their ids are kept for the tests to build changesets from.
  void SetUp() override {
    RepositoryWindowFixture::SetUp();
    write(QStringLiteral("a.txt"), "one\n");
    first = commitAll();
    write(QStringLiteral("a.txt"), "one\ntwo\n");
    second = commitAll();
    write(QStringLiteral("a.txt"), "one\ntwo\nthree\n");
    git({QStringLiteral("stash"), QStringLiteral("-q")});
    stash = git({QStringLiteral("rev-parse"), QStringLiteral("stash@{0}")});
    openDocument();
    showWindow();
  }

  QString first, second, stash;
};

// A delegate that answers with a fixed choice, and may add its own tab.
class ChoosingDelegate : public MainTabViewControllerDelegate {
 public:
  // The tab is added from inside the question, and only while it is missing, so repeated calls do
  // not add it twice. A null choice is returned as it is and means that the delegate has no
  // answer.
  QObject* viewControllerToSelect(MainTabViewController& tabs, QObject*) override {
    if (ownTab && tabs.indexOfTab(ownTab) < 0) tabs.addTab(ownTab);
    return choice;
  }
  void mainTabViewControllerWillAppear(MainTabViewController&) override { ++appearances; }

  // Set by the test between calls of selectContentTab; it need not be a tab at all.
  QObject* choice = nullptr;
  QWidget* ownTab = nullptr;
  int appearances = 0;
};

// The view of the toolbar's shown item for T.
template <typename T>
T* shownView(const Keel2BaseRepoWindowController& controller) {
  // A toolbar item that is a widget is wrapped in a QWidgetAction. Both casts give null on a
  // mismatch, so an item that is not shown, or has a view of another type, comes back as null
  // instead of a wrong pointer.
  const auto* place = qobject_cast<QWidgetAction*>(controller.shownToolbarItem(T::kIdentifier));
  return place ? qobject_cast<T*>(place->defaultWidget()) : nullptr;
}

}  // namespace

TEST_F(RepositoryWindowTest, TheMainTabsShowTheComparisonForTwoChangesetsAndTheDiffOtherwise) {
  MainTabViewController* tabs = document->mainTabs();
  ASSERT_NE(tabs, nullptr);
  QObject* container = tabs->diffTextContainerViewController();
  ASSERT_NE(container, nullptr);
  EXPECT_NE(tabs->diffTextViewController(), nullptr) << "the commit diff is the container's content";

  const Changeset one = commitChangeset(first);
  const Changeset two = commitChangeset(second);
  const Changeset stashed = stashChangeset(stash);
  const Changeset workspace = Changeset::localCombined(repository());
  struct Case {
    const char* name;
    std::vector<Changeset> selection;
    // No value means that the outcome depends on what the document keeps of the selection, so it
    // is worked out after the selection is set.
    std::optional<bool> comparing;
  };
  const std::vector<Case> cases = {
      {"none", {}, false},
      {"one commit", {two}, false},
      {"two commits", {one, two}, true},
      {"a stash", {stashed}, false},
      {"the Workspace row", {workspace}, false},
      // The sidebar's history list keeps the selection to rows it shows
      // (this one has no Workspace row) and to two of them, once its rows
      // are loaded: the tab follows the selection the document then holds.
      {"a commit and the Workspace row", {two, workspace}, std::nullopt},
      {"three", {one, two, stashed}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    document->setSelectedChangesets(c.selection);
    // For "three", a document that keeps two of the changesets must show the comparison, and one
    // that keeps a single changeset must show the container.
    const bool comparing = c.comparing.value_or(document->selectedChangesets().size() == 2);
    // The comparison is asked for only when it is expected and after the selection is set, since
    // before its first showing there may be none.
    QObject* expected = comparing ? tabs->diffToolViewController() : container;
    ASSERT_NE(expected, nullptr);
    EXPECT_EQ(tabs->selectedTabViewController(), expected);
    EXPECT_EQ(tabs->currentWidget()->isVisible(), true);
  }
}

TEST_F(RepositoryWindowTest, TheDelegateMayChooseAnotherTabButOnlyATab) {
  MainTabViewController* tabs = document->mainTabs();
  // The test keeps its own pointer to the delegate so that it can change the answers while the
  // tabs use it.
  auto delegate = std::make_shared<ChoosingDelegate>();
  tabs->setDelegate(delegate);
  document->setSelectedChangesets({commitChangeset(second)});
  QObject* container = tabs->diffTextContainerViewController();
  ASSERT_EQ(tabs->selectedTabViewController(), container);

  // The window is the parent, so it deletes this widget; it is never added to the tabs.
  auto* stranger = new QWidget(document->window());
  delegate->choice = stranger;
  tabs->selectContentTab();
  EXPECT_EQ(tabs->selectedTabViewController(), container) << "a controller that is no tab changes nothing";

  // The widget has no parent until the delegate adds it. As that happens during the call, the
  // answer has to be looked up among the tabs after the delegate returns, not before.
  auto* own = new QWidget;
  delegate->ownTab = own;
  delegate->choice = own;
  tabs->selectContentTab();
  EXPECT_EQ(tabs->selectedTabViewController(), own);
  delegate->choice = nullptr;
  tabs->selectContentTab();
  EXPECT_EQ(tabs->selectedTabViewController(), container) << "no answer keeps the proposal";

  // Only the difference counts: one hide and show must give exactly one notice, whatever was
  // counted before.
  const int before = delegate->appearances;
  document->window()->hide();
  document->window()->show();
  EXPECT_EQ(delegate->appearances, before + 1);
}

// The window and its controller find the same controllers of the main
// split, and the info pane is the last item, collapsed until asked for.
TEST_F(RepositoryWindowTest, TheWindowFindsTheControllersOfItsMainSplit) {
  Keel2BaseRepoWindow* window = document->window();
  Keel2BaseRepoWindowController* controller = document->windowController();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->mainTabViewController(), controller->mainTabViewController());
  // The lookup goes by type: the same tab controller is found here, while a type that no child of
  // the split has gives null further down.
  EXPECT_EQ(window->mainSplitChild<MainTabViewController>(), controller->mainTabViewController());
  // The comparison is made the first time it is shown.
  document->setSelectedChangesets({commitChangeset(first), commitChangeset(second)});
  ASSERT_NE(controller->keel2ViewController(), nullptr);
  EXPECT_EQ(window->keel2ViewController(), controller->keel2ViewController());
  EXPECT_EQ(window->mainSplitChild<Keel2BaseRepoWindow>(), nullptr);
  // The identifier is a URL, so it is turned back into a local path before it is compared with the
  // repository's root. A missing identifier becomes an empty path rather than an exception.
  EXPECT_EQ(QUrl(window->tabbingIdentifier().value_or(QString())).toLocalFile(), root);

  MainSplitViewController* split = window->mainSplitViewController();
  ASSERT_EQ(split->count(), 3);
  // The positions are part of what is checked: the main tabs are item 1 and the info pane is item
  // 2, the index used again for its width below.
  EXPECT_EQ(split->widget(1), controller->mainTabViewController());
  InfoTabViewController* info = window->infoTabViewController();
  ASSERT_EQ(split->widget(2), info);
  ASSERT_NE(info->placeholder(), nullptr);
  EXPECT_EQ(info->currentIndex(), info->placeholderIndex());
  EXPECT_EQ(info->placeholder()->state().text, QStringLiteral("No Changes"));
  EXPECT_EQ(info->placeholder()->state().systemImageName, QStringLiteral("folder"));
  EXPECT_TRUE(controller->isInfoCollapsed());

  // Each call validates into a new state, so a title left over from the previous call cannot pass
  // for the current one.
  const auto toggleTitle = [&] {
    platform::ui::CommandItemState state;
    controller->validate({Keel2BaseRepoWindowController::kToggleInfoCommand, {}, {}}, state);
    EXPECT_TRUE(state.enabled);
    return state.title.value_or(QString());
  };
  EXPECT_EQ(toggleTitle(), QStringLiteral("Show Info"));
  controller->perform({Keel2BaseRepoWindowController::kToggleInfoCommand, {}, {}});
  EXPECT_FALSE(controller->isInfoCollapsed());
  EXPECT_EQ(toggleTitle(), QStringLiteral("Hide Info"));
  // Expanding must give the pane a usable width, not just clear the collapsed flag.
  EXPECT_GE(split->widget(2)->width(), MainSplitViewController::kInfoMinimumWidth);
  controller->perform({Keel2BaseRepoWindowController::kShowInfoCommand, {}, {}});
  EXPECT_FALSE(controller->isInfoCollapsed()) << "showing a shown pane keeps it";
  // The direct call has to act on the same state as the commands above: the pane is shown, so this
  // collapses it.
  controller->toggleInfo();
  EXPECT_TRUE(controller->isInfoCollapsed());
}

TEST_F(RepositoryWindowTest, TheWindowPublishesTheOptionKeyAndTellsItsDocumentAboutTheToolbar) {
  Keel2BaseRepoWindow* window = document->window();
  // The list starts with a false that no key caused: subscribing delivers the current value at
  // once. It is declared before the subscription whose callback refers to it, so it is destroyed
  // after it.
  std::vector<bool> published;
  const platform::Subscription sink =
      window->optionKeyPublisher().subscribe([&](bool held) { published.push_back(held); });
  // Key events start at the focus widget.
  QWidget* target = QApplication::focusWidget() && QApplication::focusWidget()->window() == window
                        ? QApplication::focusWidget()
                        : window;
  // The modifiers given are those held before the event: none for the press, Alt for the release.
  // The window therefore has to go by the key and the event type; going by the modifiers would
  // publish the opposite values.
  QKeyEvent press(QEvent::KeyPress, Qt::Key_Alt, Qt::NoModifier);
  // sendEvent delivers before it returns, so nothing has to be pumped before the list is read.
  QApplication::sendEvent(target, &press);
  QKeyEvent release(QEvent::KeyRelease, Qt::Key_Alt, Qt::AltModifier);
  QApplication::sendEvent(target, &release);
  // Shift leaves the option state at false, yet it adds a fourth entry, because equal values in a
  // row are not dropped.
  QKeyEvent shift(QEvent::KeyPress, Qt::Key_Shift, Qt::NoModifier);
  QApplication::sendEvent(target, &shift);
  // Every modifier change is published; only Option's own press sets it.
  EXPECT_EQ(published, (std::vector<bool>{false, true, false, false}));
  EXPECT_FALSE(window->isOptionKeyPressed());

  // This is the state before the first toggle. If the toolbar starts shown, the flag is true, so
  // isHidden must be true after one toggle and false after two. isHidden tells of the toolbar's
  // own hiding and does not depend on its parents being visible.
  const bool shown = !window->toolbar()->isHidden();
  window->toggleToolbarShown();
  EXPECT_EQ(window->toolbar()->isHidden(), shown);
  window->toggleToolbarShown();
  EXPECT_EQ(window->toolbar()->isHidden(), !shown);
  EXPECT_EQ(document->toolbarToggles, 2);
}

// Whitespace and change navigation belong to the comparison: without one
// shown they are off.
TEST_F(RepositoryWindowTest, TheComparisonCommandsFollowTheShownTab) {
  Keel2BaseRepoWindowController* controller = document->windowController();
  const platform::ui::Command toggle{IgnoreWhitespaceToolbarItem::kToggleIgnoreWhitespaceCommand, {}, {}};
  // Validation writes into a state made anew for each call, so every check sees the answer for the
  // tab shown at that moment.
  const auto validated = [&] {
    platform::ui::CommandItemState state;
    controller->validate(toggle, state);
    return state;
  };
  document->setSelectedChangesets({commitChangeset(second)});
  EXPECT_FALSE(validated().enabled);

  document->setSelectedChangesets({commitChangeset(first), commitChangeset(second)});
  DiffToolViewController* comparison = controller->diffToolViewController();
  ASSERT_TRUE(comparison->isVisible());
  EXPECT_TRUE(validated().enabled);
  EXPECT_EQ(validated().checkState, Qt::Unchecked);
  controller->perform(toggle);
  EXPECT_TRUE(comparison->ignoreWhitespace());
  EXPECT_EQ(validated().checkState, Qt::Checked);

  // A menu item sends no segment; 2 and -1 name none.
  for (const QVariant& value : {QVariant(), QVariant(2), QVariant(-1), QVariant(QStringLiteral("1"))}) {
    SCOPED_TRACE(value.toString().toStdString());
    // Nothing is expected of the result: each value passes as long as perform returns, including
    // the text "1", which is not sent as a number.
    controller->perform({Keel2BaseRepoWindowController::kNavUpOrDownCommand, value, {}});
  }
}

// Opening the window, validating its commands and toolbar and stepping
// through changes make no comparison; each way to it makes it once, with
// the "Open in Tab" button in its header and the toolbar's items following
// it. A whitespace choice made before the tab shows is kept for it.
TEST_F(RepositoryWindowTest, TheComparisonIsMadeTheFirstTimeItIsNeeded) {
  // The three ways to call for a comparison; the last one needs it to hold the choice before it is
  // shown.
  enum class Way { selection, compareCommand, whitespaceSwitch };
  struct Case {
    const char* name;
    Way way;
  };
  const std::vector<Case> cases = {
      {"two selected commits", Way::selection},
      {"compare with the previous version", Way::compareCommand},
      {"the whitespace switch before the tab", Way::whitespaceSwitch},
  };
  const platform::ui::Command toggle{IgnoreWhitespaceToolbarItem::kToggleIgnoreWhitespaceCommand, {}, {}};
  const auto comparing = [&] { return std::vector{commitChangeset(first), commitChangeset(second)}; };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A comparison stays once it is made, so each case needs a newly opened document whose tabs
    // have none yet.
    document->close();
    openDocument();
    showWindow();
    Keel2BaseRepoWindow* window = document->window();
    Keel2BaseRepoWindowController* controller = document->windowController();
    MainTabViewController* tabs = document->mainTabs();
    CommitListViewController* list = window->commitListViewController();
    // Rows load in the background, and selecting row 0 before they are there would select nothing.
    ASSERT_TRUE(pumpMainUntil([&] { return list->model() && list->model()->rowCount() >= 2; }, 30s));
    list->selectRows({0});
    // The compare command below starts from the document's selection, so the list's single row
    // must have reached the document first.
    ASSERT_TRUE(pumpMainUntil([&] { return document->selectedChangesets().size() == 1; }));

    platform::ui::CommandItemState state;
    controller->validate(toggle, state);
    EXPECT_FALSE(state.enabled);
    EXPECT_EQ(state.checkState, Qt::Unchecked);
    // Here the value does name a segment, and still no comparison may be made for it.
    controller->perform({Keel2BaseRepoWindowController::kNavUpOrDownCommand, 1, {}});
    controller->validateToolbarItems();
    auto* whitespace = shownView<IgnoreWhitespaceToolbarItem>(*controller);
    auto* summary = shownView<ChangeSummaryToolbarItem>(*controller);
    ASSERT_TRUE(whitespace && summary);
    EXPECT_FALSE(whitespace->isIgnoringWhitespace());
    EXPECT_EQ(window->keel2ViewController(), nullptr);
    // findChild searches the whole widget tree, so it also catches a comparison that was made but
    // is not reported by the window.
    EXPECT_EQ(window->findChild<DiffToolViewController*>(), nullptr);
    QObject* container = tabs->diffTextContainerViewController();
    EXPECT_EQ(tabs->selectedTabViewController(), container);
    const int tabCount = tabs->tabCount();

    switch (c.way) {
      case Way::selection:
        document->setSelectedChangesets(comparing());
        break;
      case Way::compareCommand:
        controller->perform({Keel2BaseRepoWindowController::kCompare2ChangesetsCommand, {}, {}});
        break;
      case Way::whitespaceSwitch:
        // The choice needs somewhere to be kept, so this makes the comparison, while the container
        // stays the selected tab until two commits are selected.
        controller->perform(toggle);
        ASSERT_NE(tabs->diffToolViewController(), nullptr);
        EXPECT_EQ(tabs->selectedTabViewController(), container) << "made, not shown";
        document->setSelectedChangesets(comparing());
        break;
    }
    // The controller is fetched again on each poll because it may be null at first; the null check
    // also keeps two null pointers from counting as a match.
    ASSERT_TRUE(pumpMainUntil([&] {
      return tabs->diffToolViewController() &&
             tabs->selectedTabViewController() == tabs->diffToolViewController();
    }));
    DiffToolViewController* comparison = tabs->diffToolViewController();
    EXPECT_EQ(tabs->tabCount(), tabCount + 1);
    EXPECT_TRUE(comparison->isVisible());
    EXPECT_EQ(window->keel2ViewController(), comparison->keel2ViewController());
    EXPECT_TRUE(
        comparison->keel2ViewController()->headerViewController()->isAncestorOf(tabs->newTabButton()));
    // Only the whitespace case switched it on, before the tab was shown; the other two must start
    // with it off.
    EXPECT_EQ(comparison->ignoreWhitespace(), c.way == Way::whitespaceSwitch);
    // The item is validated again to take over the comparison's state, which it could not show
    // while there was none.
    whitespace->validate();
    EXPECT_EQ(whitespace->isIgnoringWhitespace(), comparison->ignoreWhitespace());
    EXPECT_EQ(whitespace->isSelected(0), comparison->ignoreWhitespace());
    // The second commit adds just the line "two" to a.txt, which makes one change. The count may
    // arrive after the tab is shown, so it is waited for.
    EXPECT_TRUE(pumpMainUntil([&] { return summary->summary().changeCount == 1; }, 30s))
        << "the summary counts the comparison's changes";

    // Going to one commit and back must show the same controller again and add no further tab.
    document->setSelectedChangesets({commitChangeset(second)});
    document->setSelectedChangesets(comparing());
    EXPECT_EQ(tabs->diffToolViewController(), comparison) << "made once";
    EXPECT_EQ(tabs->tabCount(), tabCount + 1);
  }
}

// The button is placed in the comparison's header once, however often
// the tabs are shown, and sends its command to the document.
TEST_F(RepositoryWindowTest, TheOpenInTabButtonSitsOnceInTheComparisonHeader) {
  Keel2BaseRepoWindowController* controller = document->windowController();
  MainTabViewController* tabs = controller->mainTabViewController();
  // The button exists before any comparison does, and is put into the header only once there is
  // one.
  QPushButton* button = tabs->newTabButton();
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->text(), QStringLiteral("Open in Tab"));
  document->setSelectedChangesets({commitChangeset(first), commitChangeset(second)});
  ASSERT_NE(controller->keel2ViewController(), nullptr);
  // If each showing placed the button again, the count below would exceed one.
  for (int i = 0; i < 3; ++i) {
    document->window()->hide();
    document->window()->show();
  }
  QHBoxLayout* heading = controller->keel2ViewController()->headerViewController()->heading(Side::right);
  int placed = 0;
  // Layout items such as spacers have no widget and give null, so they are passed over in the
  // count.
  for (int i = 0; i < heading->count(); ++i)
    if (heading->itemAt(i)->widget() == button) ++placed;
  EXPECT_EQ(placed, 1);

  // The spy is set up before the selection changes, so a beep caused by that change would also be
  // counted and fail the test.
  QSignalSpy beeps(document.get(), &Keel2BaseRepoDocument::beeped);
  document->setSelectedChangesets({commitChangeset(second)});
  button->click();
  EXPECT_EQ(beeps.count(), 1) << "one changeset: the document only beeps";
}

TEST(MainSplitViewControllerTest, TheInfoItemCollapsesAndTheDividersAreKept) {
  // With no items, loading must still work, and asking about an index that does not exist answers
  // false.
  MainSplitViewController empty;
  empty.viewDidLoad();
  EXPECT_FALSE(empty.isItemCollapsed(0));

  // A value stored by an earlier run would satisfy the last check without this run having saved
  // anything.
  platform::UserDefaults::standard().remove(MainSplitViewController::kAutosaveName);
  QWidget window;
  auto* layout = new QHBoxLayout(&window);
  auto* split = new MainSplitViewController;
  // Plain widgets are enough: the width limit checked below comes from the item's position, not
  // from its class.
  for (int i = 0; i < 3; ++i) split->addItem(new QWidget);
  split->viewDidLoad();
  // Adding it to the layout makes the window its parent, which deletes it together with its items
  // at the end of the test.
  layout->addWidget(split);
  window.resize(1200, 600);
  window.show();
  // The sizes are read only after pending layout work has run; otherwise they would not be the
  // ones to return to.
  ASSERT_TRUE(pumpMainPastQueuedWork());
  EXPECT_EQ(split->minimumHeight(), MainSplitViewController::kMinimumHeight);
  EXPECT_EQ(split->widget(2)->maximumWidth(), MainSplitViewController::kInfoMaximumWidth);
  const QList<int> shown = split->sizes();
  split->setItemCollapsed(2, true);
  EXPECT_TRUE(split->isItemCollapsed(2));
  split->setItemCollapsed(2, false);
  EXPECT_FALSE(split->isItemCollapsed(2));
  EXPECT_EQ(split->sizes(), shown) << "expanding gives the width back";
  EXPECT_TRUE(
      platform::UserDefaults::standard().dataValue(MainSplitViewController::kAutosaveName).has_value());
}
