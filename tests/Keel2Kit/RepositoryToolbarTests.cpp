/*
 * Opens a real window on a small repository and checks its toolbar from the outside: which items
 * the controller lists and makes, how they react, and where they stand. The fixture commits first,
 * then opens the document and waits for the history, so a test body starts with a loaded window
 * and a valid controller. Tests reach an item either through the factory, toolbarItem, or as
 * placed in the bar, shownToolbarItem. Selection, refresh and layout may settle later, so such
 * results are polled with pumpMainUntil, while toggles and validation are checked at once. Toolbar
 * configuration and appearance outlive a window, so the tests that change them put them back.
 */
#include "GitKit/historyview/list/CommitListModel.h"
#include "GitKit/historyview/list/CommitListViewController.h"
#include "GitKit/historyview/references/ReferencesView.h"
#include "Keel2Kit/compare/ChangeSummaryToolbarItem.h"
#include "Keel2Kit/compare/TrackingSegmentedControl.h"
#include "Keel2Kit/compare/TrackingSeparatorToolbarItem.h"
#include "Keel2Kit/difftool/IgnoreWhitespaceToolbarItem.h"
#include "Keel2Kit/window/BaseRepoToolbar.h"
#include "Keel2Kit/window/MainSplitViewController.h"
#include "Keel2Kit/window/NavToolbarItem.h"
#include "Keel2Kit/window/ReferenceControl.h"
#include "Keel2Kit/window/ReferencesToolbarItem.h"
#include "platform/UserDefaults.h"
#include "platform/ui/appearance/Appearance.h"
#include "platform/ui/commands/CommandRouter.h"
#include "tests/Keel2Kit/RepositoryWindowFixture.h"

#include <QSplitterHandle>
#include <QToolButton>
#include <QWidgetAction>

#include <functional>

using namespace vantry;
using namespace std::chrono_literals;
using test::pumpMainUntil;

namespace {

// Decodes as UTF-8, which the arrows in the tool tips below need; plain ASCII identifiers pass
// through unchanged.
QString S(const char* text) { return QString::fromUtf8(text); }

using Controller = Keel2BaseRepoWindowController;

// Another kind of repository window, as the file history is.
class OtherRepoDocument final : public Keel2BaseRepoDocument {
 public:
  // This string is what sets the kind apart: the configuration test relies on it to give the
  // toolbar an identifier unlike that of the fixture's document.
  QString identifier() const override { return S("other"); }
};

// Three commits of a.txt; the window is shown with the history loaded.
class RepositoryToolbarTest : public test::RepositoryWindowFixture {
 protected:
  // The order matters: the base fixture must be up before files are written, and the commits must
  // exist before the document opens, since the wait at the end counts exactly three rows.
  void SetUp() override {
    RepositoryWindowFixture::SetUp();
    // Each text adds a line to the last, so every round has a change to commit, and the second and
    // third commits each have a parent.
    for (const char* text : {"one\n", "one\ntwo\n", "one\ntwo\nthree\n"}) {
      write(S("a.txt"), text);
      commits.push_back(commitAll());
    }
    openDocument();
    showWindow();
    controller = document->windowController();
    ASSERT_NE(controller, nullptr);
    CommitListViewController* list = document->window()->commitListViewController();
    ASSERT_NE(list, nullptr);
    // The model may not be there yet when the window is first shown, so it is tested before its
    // rows are counted.
    ASSERT_TRUE(pumpMainUntil([&] { return list->model() && list->model()->rowCount() == 3; }, 30s));
  }

  // The first `count` commits, oldest first; 0 gives an empty selection. The index is unchecked,
  // so `count` must not exceed the three commits that SetUp makes.
  std::vector<Changeset> selection(int count) const {
    std::vector<Changeset> changesets;
    for (int i = 0; i < count; ++i) changesets.push_back(commitChangeset(commits[std::size_t(i)]));
    return changesets;
  }

  // What commitAll returned, in the order of committing: index 0 is the oldest commit, while the
  // history list shows the newest first.
  std::vector<QString> commits;
  // Borrowed from the document's window. A test that closes and reopens the document must fetch it
  // again before using it.
  Controller* controller = nullptr;
};

// The widget an item carries, as a T. Null for a null item, for a plain action without a widget,
// and for a widget of another class, so one null check covers all three.
template <typename T>
T* viewOf(QAction* item) {
  auto* view = qobject_cast<QWidgetAction*>(item);
  return view ? qobject_cast<T*>(view->defaultWidget()) : nullptr;
}

}  // namespace

TEST_F(RepositoryToolbarTest, ListsTheDefaultAllowedAndShownItems) {
  const QString flexible = Controller::kFlexibleSpaceItem;
  EXPECT_EQ(controller->toolbarDefaultItemIdentifiers(),
            (QStringList{S("sidebar"), S("references"), S("divider"), S("repo"), flexible, S("changeSummary"),
                         S("nav"), S("infoDivider"), flexible, S("info")}));
  EXPECT_EQ(controller->toolbarAllowedItemIdentifiers(),
            (QStringList{S("sidebar"), S("divider"), S("repo"), S("changeSummary"), S("infoDivider"),
                         flexible, S("info")}));
  // The whitespace switch is placed centred, with the change summary, and
  // the commit search last over the main tabs.
  QStringList shown = controller->toolbarDefaultItemIdentifiers();
  // Index 5 is where changeSummary stands in the default list, after the first flexible space, so
  // the switch lands just before it.
  shown.insert(5, S("ignoreWhitespace"));
  // The index is looked up after the first insertion, which moved infoDivider from 7 to 8; search
  // takes place 8, between nav and infoDivider, and the list grows to twelve entries.
  shown.insert(shown.indexOf(S("infoDivider")), S("search"));
  EXPECT_EQ(controller->toolbarItemIdentifiers(), shown);
  for (const QString& identifier : shown) {
    SCOPED_TRACE(identifier.toStdString());
    // The flexible space stands in the list twice, so its identifier does not name a single placed
    // item to look up.
    if (identifier == flexible) continue;
    QAction* placed = controller->shownToolbarItem(identifier);
    ASSERT_NE(placed, nullptr);
    EXPECT_TRUE(document->window()->toolbar()->actions().contains(placed));
  }
}

// What each identifier makes: its kind, texts and look.
TEST_F(RepositoryToolbarTest, TheFactoryMakesEachItemWithItsTexts) {
  // Selects the checks made for a case; `none` means that the factory must return null for the
  // identifier.
  enum class Kind { plain, references, separator, whitespace, summary, nav, none };
  struct Case {
    const char* identifier;
    Kind kind;
    QString label;
    QString toolTip;
    // Read for plain items only. A bordered button is one without auto-raise, so true here expects
    // autoRaise() to be false.
    bool bordered = false;
  };
  const std::vector<Case> cases = {
      {"sidebar", Kind::plain, S("Show or hide commits"), S("Show or hide commits"), true},
      {"references", Kind::references, {}, {}},
      {"divider", Kind::separator, {}, {}},
      {"repo", Kind::plain, S("Repository"), S("Show repository"), false},
      {"infoDivider", Kind::separator, {}, {}},
      {"ignoreWhitespace", Kind::whitespace, {}, {}},
      {"changeSummary", Kind::summary, {}, {}},
      {"nav", Kind::nav, {}, {}},
      {"info", Kind::plain, QString(), S("Show or hide info"), true},
      {"fileHistory", Kind::none, {}, {}},
      {"flexibleSpace", Kind::none, {}, {}},
      {"no such item", Kind::none, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.identifier);
    QAction* item = controller->toolbarItem(S(c.identifier));
    switch (c.kind) {
      case Kind::none:
        EXPECT_EQ(item, nullptr);
        continue;
      case Kind::plain: {
        ASSERT_NE(item, nullptr);
        // A plain item must carry no widget of its own: the tool bar then makes the QToolButton
        // whose look is checked below.
        EXPECT_EQ(qobject_cast<QWidgetAction*>(item), nullptr);
        EXPECT_EQ(item->text(), c.label);
        EXPECT_EQ(item->toolTip(), c.toolTip);
        EXPECT_FALSE(item->icon().isNull());
        // The button is found through the placed action, because a QToolBar has widgets only for
        // actions added to it, which the item from the factory need not be.
        auto* button = qobject_cast<QToolButton*>(
            document->window()->toolbar()->widgetForAction(controller->shownToolbarItem(S(c.identifier))));
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->autoRaise(), !c.bordered);
        break;
      }
      case Kind::references:
        EXPECT_NE(viewOf<ReferenceControl>(item), nullptr);
        EXPECT_NE(qobject_cast<ReferencesToolbarItem*>(item), nullptr);
        break;
      case Kind::separator: {
        auto* separator = viewOf<TrackingSeparatorToolbarItem>(item);
        ASSERT_NE(separator, nullptr);
        EXPECT_EQ(separator->splitView(), controller->mainSplitViewController());
        // Divider indexes count from 0, while QSplitter's handle(i) lies before item i: divider 0
        // is handle 1, after the sidebar, and divider 1 is handle 2, before the info pane.
        EXPECT_EQ(separator->dividerIndex(), S(c.identifier) == S("divider") ? 0 : 1);
        break;
      }
      case Kind::whitespace:
        EXPECT_NE(viewOf<IgnoreWhitespaceToolbarItem>(item), nullptr);
        break;
      case Kind::summary:
        EXPECT_NE(viewOf<ChangeSummaryToolbarItem>(item), nullptr);
        break;
      case Kind::nav:
        EXPECT_EQ(item, controller->navToolbarItem()) << "the one nav item, made once";
        EXPECT_EQ(controller->toolbarItem(S("nav")), item);
        break;
    }
  }
}

// The nav item and the whitespace switch follow the selection; the
// controls' tool tips say what they do.
TEST_F(RepositoryToolbarTest, TheNavItemAndTheWhitespaceSwitchFollowTheSelection) {
  NavToolbarItem* nav = controller->navToolbarItem();
  ASSERT_NE(nav, nullptr);
  EXPECT_TRUE(nav->isFollowingSelection()) << "validated when the window was shown";
  QAction* whitespace = controller->shownToolbarItem(S("ignoreWhitespace"));
  ASSERT_NE(whitespace, nullptr);
  EXPECT_EQ(nav->changesetControl()->segmentCount(), 1);
  EXPECT_EQ(nav->changesetControl()->segmentToolTip(0), S("Compare with previous version"));
  EXPECT_EQ(nav->diffControl()->segmentCount(), 2);
  EXPECT_EQ(nav->diffControl()->segmentToolTip(0), S("Go to previous change (\u2191)"));
  EXPECT_EQ(nav->diffControl()->segmentToolTip(1), S("Go to next change (\u2193)"));
  // Compares the laid-out rectangle, not a hint, so the control must already have its geometry
  // here.
  EXPECT_EQ(nav->diffControl()->segmentRect(0).width(), NavToolbarItem::kSegmentWidth);

  struct Case {
    const char* name;
    std::vector<Changeset> selected;
    bool comparing;
  };
  // The cases run in order on one document, so each also tests the change from the one before:
  // "back to one" must undo what "two commits" switched on.
  const std::vector<Case> cases = {
      {"none", selection(0), false},
      {"one commit", selection(1), false},
      {"two commits", selection(2), true},
      {"back to one", selection(1), false},
      {"the working copy", {Changeset::localCombined(repository())}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    document->setSelectedChangesets(c.selected);
    // One control stands in for the other: two selected commits bring the diff control and the
    // whitespace switch, and anything else here brings the changeset control and hides the switch.
    EXPECT_EQ(nav->shownControl(), c.comparing ? nav->diffControl() : nav->changesetControl());
    EXPECT_TRUE(nav->shownControl()->isVisible());
    EXPECT_TRUE(nav->shownControl()->isEnabled());
    EXPECT_EQ(whitespace->isVisible(), c.comparing);
  }

  // "Compare with previous version" pairs the commit with its parent.
  document->setSelectedChangesets({commitChangeset(commits[1])});
  // The middle commit is selected because it has a parent, commits[0]; the oldest has none to pair
  // with. The second changeset may arrive after the click returns, hence the wait.
  nav->changesetControl()->click(0);
  ASSERT_TRUE(pumpMainUntil([&] { return document->selectedChangesets().size() == 2; }));
  EXPECT_EQ(nav->shownControl(), nav->diffControl());
}

// Each item is triggered twice, so both directions are run and the panes end as they began: info
// collapsed, sidebar (split item 0) shown.
TEST_F(RepositoryToolbarTest, TheSidebarAndInfoItemsToggleTheirPanes) {
  MainSplitViewController* split = controller->mainSplitViewController();
  QAction* sidebar = controller->shownToolbarItem(S("sidebar"));
  QAction* info = controller->shownToolbarItem(S("info"));
  ASSERT_TRUE(sidebar && info);
  EXPECT_TRUE(controller->isInfoCollapsed());
  info->trigger();
  EXPECT_FALSE(controller->isInfoCollapsed());
  info->trigger();
  EXPECT_TRUE(controller->isInfoCollapsed());
  EXPECT_FALSE(split->isItemCollapsed(0));
  sidebar->trigger();
  EXPECT_TRUE(split->isItemCollapsed(0));
  sidebar->trigger();
  EXPECT_FALSE(split->isItemCollapsed(0));
}

// Nothing opens a repository from this window's chain: the item is off.
TEST_F(RepositoryToolbarTest, TheRepoItemIsEnabledOnlyWhereTheChainOpensTheRepository) {
  QAction* repo = controller->shownToolbarItem(S("repo"));
  ASSERT_NE(repo, nullptr);
  controller->validateToolbarItems();
  // Compared with what the router finds from this window, not with a fixed false, so the check
  // holds whether or not something in the chain takes the command.
  EXPECT_EQ(repo->isEnabled(),
            platform::ui::CommandRouter::shared().target(Controller::kOpenRepositoryDocumentCommand,
                                                         document->window()) != nullptr);
  // The handler can be empty, since validation asks only whether a target exists. The item is
  // validated again because its enabled state is set then, not when a handler is added.
  controller->add(Controller::kOpenRepositoryDocumentCommand, [](const platform::ui::Command&) {});
  controller->validateToolbarItems();
  EXPECT_TRUE(repo->isEnabled());
  controller->remove(Controller::kOpenRepositoryDocumentCommand);
}

TEST_F(RepositoryToolbarTest, TheReferencesItemFollowsItsSourcesFromItsFirstValidation) {
  auto* references = qobject_cast<ReferencesToolbarItem*>(controller->shownToolbarItem(S("references")));
  ASSERT_NE(references, nullptr);
  ReferenceControl* control = references->referenceControl();
  ASSERT_TRUE(pumpMainUntil([&] { return !control->items().isEmpty(); }));
  EXPECT_TRUE(references->isFollowingUpdates());

  // A new branch reaches the pop-up through the reference state.
  git({S("branch"), S("topic")});
  // The branch was made by git outside the document, so a refresh is asked for to have the
  // references read again.
  document->refresh(RefreshTrigger::manual);
  EXPECT_TRUE(pumpMainUntil([&] {
    for (QAction* item : control->items())
      if (item->text() == S("topic")) return true;
    return false;
  }));

  // Without a document nothing is followed, and a later validation may.
  Controller alone(S("alone"), std::nullopt);
  // Declared after `alone`, whose address it takes, so it is destroyed first; the same goes for
  // loneNav.
  ReferencesToolbarItem lone(S("references"), &alone);
  lone.validate();
  EXPECT_FALSE(lone.isFollowingUpdates());
  NavToolbarItem loneNav(S("nav"), &alone);
  loneNav.validate();
  EXPECT_FALSE(loneNav.isFollowingSelection());
}

// The configuration is kept per kind of document: a window of the same
// kind opens with the toolbar as the user left it, another kind keeps its own.
TEST_F(RepositoryToolbarTest, EachKindOfDocumentKeepsItsOwnToolbarConfiguration) {
  BaseRepoToolbar* bar = document->window()->toolbar();
  EXPECT_EQ(bar->identifier(), document->frameAutosaveName());
  Controller alone(S("alone"), std::nullopt);
  EXPECT_EQ(alone.toolbar()->identifier(), S("RepositoryToolbar")) << "no document: its own name";

  auto other = std::make_shared<OtherRepoDocument>();
  other->setFileUrl(QUrl::fromLocalFile(root));
  other->makeWindowControllers();
  ASSERT_FALSE(other->windowControllers().empty());
  auto* otherController = qobject_cast<Controller*>(other->windowControllers().front());
  ASSERT_NE(otherController, nullptr);
  EXPECT_NE(otherController->toolbar()->identifier(), bar->identifier());
  // Drops anything an earlier run stored under this key, so that the check at the end, that this
  // toolbar is shown, does not depend on it.
  platform::UserDefaults::standard().remove(otherController->toolbar()->configurationKey());

  // The toggle below must hide the bar. Were it hidden already, the toggle would show it and the
  // reopened window would prove nothing.
  ASSERT_FALSE(bar->isHidden());
  document->window()->toggleToolbarShown();
  document->close();
  // `bar` and `controller` belong to the window just closed and are not used from here on; the
  // toolbar is fetched afresh from the new document.
  document.reset();
  openDocument();
  showWindow();
  EXPECT_TRUE(document->window()->toolbar()->isHidden()) << "the same kind opens as it was left";
  // Leaves the toolbar of this kind shown, as the test found it.
  document->window()->toggleToolbarShown();
  EXPECT_FALSE(document->window()->toolbar()->isHidden());

  other->showWindows();
  EXPECT_FALSE(otherController->toolbar()->isHidden());
  other->close();
}

// The separators stand at the split's dividers and follow them; the info
// item stays at the trailing end.
TEST_F(RepositoryToolbarTest, TheDividerItemsStandAtTheSplitsDividers) {
  MainSplitViewController* split = controller->mainSplitViewController();
  BaseRepoToolbar* bar = document->window()->toolbar();
  const auto separator = [&](const char* identifier) {
    return viewOf<TrackingSeparatorToolbarItem>(controller->shownToolbarItem(S(identifier)));
  };
  TrackingSeparatorToolbarItem* sidebarEnd = separator("divider");
  TrackingSeparatorToolbarItem* infoStart = separator("infoDivider");
  ASSERT_TRUE(sidebarEnd && infoStart);
  const QWidget* info = bar->widgetForAction(controller->shownToolbarItem(S("info")));
  // The toolbar and the split have different parents, so their x positions can be compared only
  // once both are mapped to the window.
  const auto inWindow = [](const QWidget* widget, int x) {
    return widget->mapTo(widget->window(), QPoint(x, 0)).x();
  };
  const auto handleAt = [&](int index) {
    const QSplitterHandle* handle = split->handle(index);
    return inWindow(split, handle->x() + handle->width() / 2);
  };
  const auto hairline = [&](const TrackingSeparatorToolbarItem* item) {
    return inWindow(item, item->hairlineX());
  };
  // Two pixels of slack, as the handle's centre is a halved integer: 418 and 420 are near, 417 and
  // 420 are not.
  const auto near = [](int a, int b) { return std::abs(a - b) <= 2; };
  // Allows 12 px for the bar's trailing margin: in a bar 1200 px wide the item's right edge must
  // be at 1188 or beyond.
  const auto infoAtTheEnd = [&] { return info->geometry().right() >= bar->width() - 12; };

  struct Case {
    const char* name;
    std::function<void()> change;
    bool infoShown;
  };
  // The changes add up, each starting from the state the last one left: toggleInfo hides the pane
  // only because showInfo ran before it.
  const std::vector<Case> cases = {
      {"as opened", [] {}, false},
      {"a wider sidebar",
       [&] {
         QList<int> sizes = split->sizes();
         // What the sidebar gains the main tabs lose, so the sum stays the same and QSplitter need
         // not redistribute: {420, 680, 0} would become {480, 620, 0}.
         sizes[0] += 60;
         sizes[1] -= 60;
         split->setSizes(sizes);
       },
       false},
      {"the info shown", [&] { controller->showInfo(); }, true},
      {"the info hidden again", [&] { controller->toggleInfo(); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.change();
    EXPECT_TRUE(pumpMainUntil([&] {
      // With the pane collapsed there is no divider in view to match, so the separator need only
      // stand left of the info item.
      const bool infoDivider =
          c.infoShown ? near(hairline(infoStart), handleAt(2)) : hairline(infoStart) < inWindow(info, 0);
      return near(hairline(sidebarEnd), handleAt(1)) && infoDivider && infoAtTheEnd();
    })) << hairline(sidebarEnd)
        << " " << handleAt(1) << " " << hairline(infoStart) << " "
        << (c.infoShown ? handleAt(2) : inWindow(info, 0)) << " " << info->geometry().right();
  }

  // Without a main split there is nothing to stand at.
  document->window()->setMainSplitViewController(nullptr);
  // Checked last, since the lambdas above read the split's handles and the placed separators.
  EXPECT_EQ(controller->toolbarItem(S("divider")), nullptr);
  EXPECT_EQ(controller->toolbarItem(S("infoDivider")), nullptr);
}

// The shown items stand left to right in their order inside the toolbar,
// in either appearance; VANTRY_GRAB_DIR keeps the pictures.
TEST_F(RepositoryToolbarTest, TheItemsStandInTheirOrderInLightAndDark) {
  for (const bool dark : {false, true}) {
    SCOPED_TRACE(dark ? "dark" : "light");
    // A window takes the appearance it is made in.
    platform::ui::Appearance::shared().setMode(dark ? platform::ui::Appearance::Mode::dark
                                                    : platform::ui::Appearance::Mode::light);
    // The document is reopened after the mode is set, and the controller and the list are then
    // fetched from the new window, whose history has to load again.
    document->close();
    openDocument();
    showWindow();
    controller = document->windowController();
    Keel2BaseRepoWindow* window = document->window();
    window->resize(1200, 700);
    CommitListViewController* list = window->commitListViewController();
    ASSERT_TRUE(pumpMainUntil([&] { return list->model() && list->model()->rowCount() == 3; }, 30s));
    // One commit shows the changeset control and two show the diff control with the whitespace
    // switch, so both sets of visible items are measured.
    for (const int count : {1, 2}) {
      SCOPED_TRACE(count);
      document->setSelectedChangesets(selection(count));
      ASSERT_TRUE(pumpMainUntil([&] { return controller->navToolbarItem()->shownControl()->isVisible(); }));
      BaseRepoToolbar* bar = window->toolbar();
      // Starts at -1 so that a first item at x 0 passes.
      int previousRight = -1;
      for (const QString& identifier : controller->toolbarItemIdentifiers()) {
        QAction* item = controller->shownToolbarItem(identifier);
        // Passes over entries without an action and hidden ones, such as the whitespace switch
        // while one commit is selected; their geometry says nothing about the order.
        if (!item || !item->isVisible()) continue;
        const QWidget* widget = bar->widgetForAction(item);
        ASSERT_NE(widget, nullptr) << identifier.toStdString();
        // QRect::right() is x + width - 1: an item at 10, 30 px wide, ends at 39, so the next may
        // start at 39 or later.
        EXPECT_GE(widget->x(), previousRight) << identifier.toStdString();
        EXPECT_LE(widget->geometry().right(), bar->width()) << identifier.toStdString();
        previousRight = widget->geometry().right();
      }
      if (const char* folder = std::getenv("VANTRY_GRAB_DIR")) {
        // The picture shows the history as laid out for the window's width:
        // the newest row names HEAD and main.
        pumpMainUntil([&] {
          // Two labels drawn and no overflow label mean that the row had room for both names. The
          // result of this wait is not asserted, so the picture is saved even when it times out.
          for (const QWidget* child : window->findChildren<QWidget*>())
            if (const auto* chips = dynamic_cast<const ReferencesView*>(child))
              return chips->drawnLabels().size() == 2 && !chips->overflowLabel();
          return false;
        });
        // One file per appearance and selection size, such as repository-toolbar-dark-2.png; a
        // later run overwrites it.
        window->grab().save(QStringLiteral("%1/repository-toolbar-%2-%3.png")
                                .arg(QString::fromLocal8Bit(folder), dark ? S("dark") : S("light"))
                                .arg(count));
      }
    }
  }
  // The appearance is shared by the whole process, so windows opened by later tests would
  // otherwise be dark.
  platform::ui::Appearance::shared().setMode(platform::ui::Appearance::Mode::light);
}
