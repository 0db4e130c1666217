/*
 * Runs a ReferenceControl and its menu against real git repositories and checks the rows listed,
 * the row selected and the source the document keeps. A test shapes the repository with git, calls
 * open, which waits until the controller's state shows that shape, then rebuild, which requests a
 * menu and waits for menuRebuilt. The helpers rows, itemTitled and selectedTitle turn the menu
 * into values to compare. A choice made through update() is in the document at once but reaches
 * the menu with a later rebuild, so tests wait for the signal before they read the menu. The last
 * two tests need no repository.
 */
#include "GitCore/git/Repository.h"
#include "GitCore/repository/CommitFilter.h"
#include "GitCore/repository/ConflictStatus.h"
#include "GitCore/repository/ReferenceManager.h"
#include "GitCore/repository/RepositoryController.h"
#include "GitCore/repository/RepositoryStatus.h"
#include "GitKit/document/RepositoryDocument.h"
#include "GitKit/document/RepositoryWindow.h"
#include "GitKit/document/RepositoryWindowController.h"
#include "Keel2Kit/window/ReferenceControl.h"
#include "Keel2Kit/window/ReferenceControlMenu.h"
#include "Keel2Kit/window/ReferenceMenuItem.h"
#include "UtilityKit/menus/FilteredMenuModel.h"
#include "platform/AttributedString.h"
#include "tests/Keel2Kit/GitRepositoryFixture.h"
#include "tests/PlatformUi/ScriptedDialogs.h"

#include <QMenu>
#include <QSignalSpy>

using namespace vantry;
using namespace vantry::test;

namespace {

// One menu row as the tests compare it: "-" for a separator, else the title
// with its image and badge.
struct Row {
  QString title;
  QString image;
  QString badge;
  friend bool operator==(const Row&, const Row&) = default;
  // GoogleTest prints the values of a failed comparison through this operator, so a mismatch shows
  // titles, images and badges instead of raw bytes.
  friend std::ostream& operator<<(std::ostream& out, const Row& row) {
    return out << row.title.toStdString() << " [" << row.image.toStdString() << "] "
               << row.badge.toStdString();
  }
};

const Row kSeparator{QStringLiteral("-"), QString(), QString()};

Row row(const char* title, const char* image, const char* badge = "") {
  return {QString::fromUtf8(title), QString::fromUtf8(image), QString::fromUtf8(badge)};
}

// Keeps the menu's order, so that one vector comparison checks order, titles, images and badges
// together. An action that is neither a separator nor a ReferenceMenuItem becomes a "?" row, which
// fails the comparison instead of going unnoticed.
std::vector<Row> rows(const ReferenceControl& control) {
  std::vector<Row> made;
  for (QAction* action : control.items()) {
    if (action->isSeparator()) {
      made.push_back(kSeparator);
      continue;
    }
    const auto* item = qobject_cast<const ReferenceMenuItem*>(action);
    made.push_back(item ? Row{FilteredMenuModel::plainTitle(item), item->imageName(), item->badge()}
                        : Row{QStringLiteral("?"), QString(), QString()});
  }
  return made;
}

// Gives the first item with that plain title, or null if there is none; separators fail the cast
// and are passed over. Check for null where the title may be missing: update() takes a null item
// as "no entry chosen", not as an error.
ReferenceMenuItem* itemTitled(const ReferenceControl& control, const QString& title) {
  for (QAction* action : control.items())
    if (auto* item = qobject_cast<ReferenceMenuItem*>(action);
        item && FilteredMenuModel::plainTitle(item) == title)
      return item;
  return nullptr;
}

// With nothing selected this is a null QString, which equals none of the titles the tests expect.
QString selectedTitle(const ReferenceControl& control) {
  return control.selectedItem() ? FilteredMenuModel::plainTitle(control.selectedItem()) : QString();
}

}  // namespace

// A repository made by the test, its document and window, and a reference
// control in that window.
class ReferenceControlTest : public GitRepositoryFixture {
 protected:
  // The window goes first, while the document it shows still exists, and takes the control with it
  // as its child. If no window was made, the QPointer is null and the delete does nothing. One
  // test also calls this in mid-run to start over with SetUp, so the fixture must be usable again
  // afterwards.
  void TearDown() override {
    delete m_window.data();
    document.reset();
    GitRepositoryFixture::TearDown();
  }

  // Opens the document once the repository is made; `ready` says when the
  // reference state (and conflict status) show what the test set up.
  void open(const std::function<bool(const RepositoryController&)>& ready) {
    document = std::make_shared<RepositoryDocument>();
    const QUrl url = QUrl::fromLocalFile(root);
    document->setFileUrl(url);
    document->setFileType(QStringLiteral("com.quendar.vantry.repo"));
    document->read(url, QStringLiteral("com.quendar.vantry.repo"));
    // Reading only queues the opening of the repository, so the controller's parts appear while
    // the main loop runs. The null checks must stay ahead of ready, which uses the reference
    // manager and the conflict status without checking them.
    ASSERT_TRUE(pumpMainUntil([&] {
      const std::shared_ptr<RepositoryController> controller = document->repositoryController();
      return controller->repository() && controller->referenceManager() && controller->conflictStatus() &&
             ready(*controller);
    }));
    auto made = std::make_unique<RepositoryWindowController>(std::make_unique<RepositoryWindow>());
    // The pointer has to be taken before the controller is moved into the document; from then on
    // m_window follows the window without owning it.
    m_window = qobject_cast<RepositoryWindow*>(made->window());
    document->addRepositoryWindowController(std::move(made));
    control = new ReferenceControl(m_window);
    control->resize(200, 24);
  }

  // The spy is connected before the request, so the signal cannot be missed. Any menuRebuilt ends
  // the wait, also one that an earlier request still had coming, so tests that call update() first
  // wait for that rebuild on its own.
  void rebuild() {
    QSignalSpy rebuilt(control, &ReferenceControl::menuRebuilt);
    control->updateMenu();
    ASSERT_TRUE(pumpMainUntil([&] { return rebuilt.count() > 0; }));
  }

  // Static, so that the ready lambdas can call it without capturing the fixture.
  static bool hasLocalBranches(const RepositoryController& controller, int count) {
    return controller.referenceManager()->state().localBranches.size() == count;
  }

  // main with one commit and a branch "feature" beside it.
  void makeTwoBranches() {
    // A branch needs a commit to point at, so the commit comes first. "git branch" does not
    // switch, so main stays checked out and both branches share the commit.
    write(QStringLiteral("f.txt"), "base\n");
    commitAll(QStringLiteral("base"));
    git({QStringLiteral("branch"), QStringLiteral("feature")});
  }

  ScriptedAlerts alerts;
  std::shared_ptr<RepositoryDocument> document;
  // Set by open() and owned by the window, so it is never deleted on its own.
  ReferenceControl* control = nullptr;

 private:
  QPointer<RepositoryWindow> m_window;
};

// The order is not simply alphabetical: main leads the local branches because HEAD is on it,
// although feature sorts before it. The tags are made as v1, then b&w, and listed the other way
// round.
TEST_F(ReferenceControlTest, MenuListsTheSectionsInOrderWithTheirImagesAndBadges) {
  makeTwoBranches();
  const QString head = git({QStringLiteral("rev-parse"), QStringLiteral("HEAD")});
  git({QStringLiteral("tag"), QStringLiteral("v1")});
  // Qt reads an ampersand in an action's text as a mnemonic mark, so this tag shows that a title
  // with one comes through whole.
  git({QStringLiteral("tag"), QStringLiteral("b&w")});
  // Writes the remote-tracking ref directly, which gives a remote branch without a remote or a
  // fetch.
  git({QStringLiteral("update-ref"), QStringLiteral("refs/remotes/origin/main"), head});
  open([](const RepositoryController& controller) {
    const ReferenceManagerState state = controller.referenceManager()->state();
    return state.localBranches.size() == 2 && state.remoteBranches.size() == 1 && state.tags.size() == 2;
  });
  rebuild();
  const std::vector<Row> expected = {row("All Branches and Tags", "rectangle.stack.fill"),
                                     kSeparator,
                                     row("main", "BranchSymbol", "HEAD"),
                                     row("feature", "BranchSymbol"),
                                     kSeparator,
                                     row("origin/main", "BranchSymbol"),
                                     kSeparator,
                                     row("b&w", "tag"),
                                     row("v1", "tag")};
  EXPECT_EQ(rows(*control), expected);
  // The selection is the control's own state and is not shown by check marks, so no item is
  // checked although one is selected.
  for (QAction* item : control->items()) EXPECT_FALSE(item->isChecked());
  // The context's first choice is everything.
  EXPECT_EQ(selectedTitle(*control), QStringLiteral("All Branches and Tags"));
  EXPECT_EQ(control->text(), QStringLiteral("All Branches and Tags"));
  EXPECT_FALSE(itemTitled(*control, QStringLiteral("main"))->icon().isNull());
}

TEST_F(ReferenceControlTest, SmallRepositoriesLeaveTheirEmptySectionsOut) {
  struct Case {
    const char* name;
    std::function<void()> make;
    int localBranches;
    // Left empty when the rows contain the commit's short id, which is known only after make has
    // run; the loop then fills them in.
    std::vector<Row> expected;
  };
  const std::vector<Case> cases = {
      {"one branch, no remote branches or tags",
       [this] {
         write(QStringLiteral("f.txt"), "base\n");
         commitAll();
       },
       1,
       {row("All Branches and Tags", "rectangle.stack.fill"), kSeparator,
        row("main", "BranchSymbol", "HEAD")}},
      {"HEAD detached with a branch beside it",
       [this] {
         makeTwoBranches();
         git({QStringLiteral("checkout"), QStringLiteral("-q"), QStringLiteral("--detach")});
       },
       2,
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // GoogleTest sets the fixture up once per test, but each case needs a fresh repository. The
    // first pass throws away the untouched one made by the framework.
    TearDown();
    SetUp();
    c.make();
    const int count = c.localBranches;
    open([count](const RepositoryController& controller) { return hasLocalBranches(controller, count); });
    rebuild();
    std::vector<Row> expected = c.expected;
    if (expected.empty()) {
      const QString shortId =
          git({QStringLiteral("rev-parse"), QStringLiteral("--short=7"), QStringLiteral("HEAD")});
      // A detached HEAD gets a row of its own, which carries the badge. No branch is current then,
      // so feature comes before main, unlike in the test above.
      expected = {row("All Branches and Tags", "rectangle.stack.fill"),
                  Row{QStringLiteral("Detached: ") + shortId, QStringLiteral("signpost.right.fill"),
                      QStringLiteral("HEAD")},
                  kSeparator, row("feature", "BranchSymbol"), row("main", "BranchSymbol")};
    }
    EXPECT_EQ(rows(*control), expected);
  }
}

// Follows one merge through three stages: in conflict, resolved but not committed, and aborted.
// The entry is there in the first two and gone in the third, so it cannot depend on the conflict
// count alone.
TEST_F(ReferenceControlTest, AMergeOffersOursAndTheirsUntilItEndsAndChoosingItWritesMergeHeads) {
  makeTwoBranches();
  git({QStringLiteral("checkout"), QStringLiteral("-q"), QStringLiteral("feature")});
  // Both branches change the same line, from "base" to "theirs" here and to "ours" below, so git
  // cannot merge them by itself.
  write(QStringLiteral("f.txt"), "theirs\n");
  commitAll(QStringLiteral("theirs"));
  git({QStringLiteral("checkout"), QStringLiteral("-q"), QStringLiteral("main")});
  write(QStringLiteral("f.txt"), "ours\n");
  commitAll(QStringLiteral("ours"));
  int exitCode = 0;
  git({QStringLiteral("merge"), QStringLiteral("feature")}, &exitCode);
  // git merge exits with a non-zero code when it stops at a conflict; without one the rest of the
  // test would have nothing to look at.
  ASSERT_NE(exitCode, 0);
  open([](const RepositoryController& controller) {
    return hasLocalBranches(controller, 2) && controller.conflictStatus()->state().conflictCount > 0;
  });
  rebuild();
  // Ends the test before the [1] below could read past the end of a shorter menu.
  ASSERT_GE(control->items().size(), 2);
  EXPECT_EQ(rows(*control).front(), row("Ours & Theirs", "triangle.fill"));
  EXPECT_EQ(rows(*control)[1], row("All Branches and Tags", "rectangle.stack.fill"));

  control->update(itemTitled(*control, QStringLiteral("Ours & Theirs")));
  EXPECT_EQ(document->selectedSourceItem(), SelectedSourceItem(SelectedSourceItem::MergeHeads{}));
  // Connected only after update() has returned, and still in time: the document was written during
  // the call, the rebuild follows on the main loop.
  QSignalSpy rebuilt(control, &ReferenceControl::menuRebuilt);
  ASSERT_TRUE(pumpMainUntil([&] { return rebuilt.count() > 0; }));
  EXPECT_EQ(selectedTitle(*control), QStringLiteral("Ours & Theirs"));

  // The last conflict resolved, the merge still waits for its commit: the
  // entry and the choice stay.
  git({QStringLiteral("add"), QStringLiteral("f.txt")});
  const std::shared_ptr<RepositoryController> controller = document->repositoryController();
  ASSERT_TRUE(pumpMainUntil([&] { return controller->conflictStatus()->state().conflictCount == 0; }));
  rebuild();
  EXPECT_EQ(rows(*control).front(), row("Ours & Theirs", "triangle.fill"));
  EXPECT_EQ(selectedTitle(*control), QStringLiteral("Ours & Theirs"));
  EXPECT_EQ(document->selectedSourceItem(), SelectedSourceItem(SelectedSourceItem::MergeHeads{}));

  // Once the merge has ended there are no sides to choose.
  git({QStringLiteral("merge"), QStringLiteral("--abort")});
  // The conflict count is already 0 here and would say nothing about the abort, so the wait is for
  // the repository state.
  ASSERT_TRUE(pumpMainUntil(
      [&] { return controller->status()->state().repositoryState == RepositoryState::normal; }));
  rebuild();
  EXPECT_EQ(rows(*control).front(), row("All Branches and Tags", "rectangle.stack.fill"));
}

TEST_F(ReferenceControlTest, SearchResultsFollowTheHistoryQuery) {
  makeTwoBranches();
  open([](const RepositoryController& controller) { return hasLocalBranches(controller, 2); });
  const SelectedSourceItem search(SelectedSourceItem::Search{});
  document->setSelectedSourceItem(search);
  struct Case {
    const char* name;
    // No query and an empty query are different values for the document, and both must keep the
    // row out.
    std::optional<QString> query;
    bool listed;
  };
  const std::vector<Case> cases = {
      {"a query", QStringLiteral("fix"), true},
      {"an empty query", QString(), false},
      {"no query", std::nullopt, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    document->setHistoryQuery(c.query ? std::optional(platform::AttributedString(*c.query)) : std::nullopt);
    rebuild();
    const std::vector<Row> listed = rows(*control);
    ASSERT_GE(listed.size(), 2u);
    // With "fix" as the query the second row is the search entry. Without one it is the separator
    // ahead of the local branches, so the comparison gives false, as listed says.
    EXPECT_EQ(listed[1] == row("Search Results", "magnifyingglass.circle.fill"), c.listed);
    // A search without a filter is no choice the menu looks for.
    EXPECT_EQ(selectedTitle(*control), QStringLiteral("All Branches and Tags"));
  }
}

TEST_F(ReferenceControlTest, TheContextsChoiceIsSelectedAndTheUsersChoiceWrittenBack) {
  makeTwoBranches();
  open([](const RepositoryController& controller) { return hasLocalBranches(controller, 2); });
  rebuild();
  const Branch feature =
      Branch(document->repositoryController()->repository(), QStringLiteral("feature"), false);

  struct Case {
    const char* name;
    std::optional<SelectedSourceItem> choice;
    QString selected;
    // What the context holds after the rebuild.
    std::optional<SelectedSourceItem> written;
  };
  // The filter names its start by the full ref name, refs/heads/feature, yet the row titled
  // "feature" must be found for it, and the document must keep the path along with it.
  const SelectedSourceItem pathFilter(SelectedSourceItem::Search{CommitFilter::make(
      Source::referenceNames({QStringLiteral("refs/heads/feature")}), {QStringLiteral("f.txt")})});
  // HEAD is on main and not detached, so the menu has no row that this commit could match.
  const SelectedSourceItem strangerCommit(*document->repositoryController()->repository()->headCommit());
  const std::vector<Case> cases = {
      {"the branch itself", SelectedSourceItem(feature), QStringLiteral("feature"),
       SelectedSourceItem(feature)},
      {"a path filter on the branch", pathFilter, QStringLiteral("feature"), pathFilter},
      // Neither is in the menu: the selection stays where it was, and the
      // context's choice, unchanged since the request, is kept.
      {"a commit that is not the detached HEAD", strangerCommit, QStringLiteral("feature"), strangerCommit},
  };
  // The order of the cases matters: the last one expects "feature" only because the case before it
  // left that row selected.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    document->setSelectedSourceItem(c.choice);
    rebuild();
    EXPECT_EQ(selectedTitle(*control), c.selected);
    EXPECT_EQ(document->selectedSourceItem(), c.written);
  }

  // The user's choice is written into the context before the rebuild.
  control->update(itemTitled(*control, QStringLiteral("main")));
  ASSERT_TRUE(document->selectedSourceItem().has_value());
  EXPECT_EQ(*document->selectedSourceItem(),
            SelectedSourceItem(
                Branch(document->repositoryController()->repository(), QStringLiteral("main"), false)));
  QSignalSpy rebuilt(control, &ReferenceControl::menuRebuilt);
  ASSERT_TRUE(pumpMainUntil([&] { return rebuilt.count() > 0; }));
  EXPECT_EQ(selectedTitle(*control), QStringLiteral("main"));
  // Without a chosen entry and with the selected one taken as the choice.
  control->update(nullptr);
  EXPECT_EQ(selectedTitle(*control), QStringLiteral("main"));
}

// Unlike the commit in the test above, which was never in the menu, the entry that disappears here
// is the selected one, so there is no row left to stay on.
TEST_F(ReferenceControlTest, AChoiceThatLeftTheMenuFallsBackToTheFirstEntryAndIsWrittenBack) {
  makeTwoBranches();
  open([](const RepositoryController& controller) { return hasLocalBranches(controller, 2); });
  rebuild();
  control->update(itemTitled(*control, QStringLiteral("feature")));
  QSignalSpy rebuilt(control, &ReferenceControl::menuRebuilt);
  ASSERT_TRUE(pumpMainUntil([&] { return rebuilt.count() > 0; }));
  // The choice has to be in the menu before the branch is deleted, or the fall-back below would
  // prove nothing.
  ASSERT_EQ(selectedTitle(*control), QStringLiteral("feature"));

  git({QStringLiteral("branch"), QStringLiteral("-D"), QStringLiteral("feature")});
  document->repositoryController()->status()->scheduleUpdate();
  // Wait until the controller's reference state has lost the branch; a menu rebuilt sooner could
  // still list it.
  ASSERT_TRUE(pumpMainUntil([&] { return hasLocalBranches(*document->repositoryController(), 1); }));
  rebuild();
  EXPECT_EQ(selectedTitle(*control), QStringLiteral("All Branches and Tags"));
  EXPECT_EQ(document->selectedSourceItem(), SelectedSourceItem(SelectedSourceItem::None{}));
}

// A search is the search field's choice: the pop-up shows the reference it
// starts from, and never writes that reference back over the search, which
// would drop the search's files.
TEST_F(ReferenceControlTest, ASearchFromTheFieldIsShownAndKept) {
  makeTwoBranches();
  open([](const RepositoryController& controller) { return hasLocalBranches(controller, 2); });
  rebuild();
  const std::shared_ptr<Repository> repository = document->repositoryController()->repository();
  const SelectedSourceItem main(Branch(repository, QStringLiteral("main"), false));
  const auto filter = [](Source source) {
    return SelectedSourceItem(
        SelectedSourceItem::Search{CommitFilter::make(std::move(source), {QStringLiteral("f.txt")})});
  };
  struct Case {
    const char* name;
    SelectedSourceItem search;
    QString shown;
  };
  const std::vector<Case> cases = {
      {"a file token", filter(Source::allBranchesAndTags()), QStringLiteral("All Branches and Tags")},
      {"a file token and a branch token",
       filter(Source::referenceNames({QStringLiteral("refs/heads/feature")})), QStringLiteral("feature")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from main, a row that neither case expects to be shown, so both a selection
    // that did not move and a search that was overwritten would be noticed.
    control->update(itemTitled(*control, QStringLiteral("main")));
    QSignalSpy rebuilt(control, &ReferenceControl::menuRebuilt);
    ASSERT_TRUE(pumpMainUntil([&] { return rebuilt.count() > 0; }));
    ASSERT_EQ(document->selectedSourceItem(), main);
    // U+FFFC is Unicode's placeholder for an object embedded in text, so the query is not empty
    // although it holds no typed words.
    document->setHistoryQuery(platform::AttributedString(QStringLiteral("\uFFFC")));
    document->setSelectedSourceItem(c.search);
    rebuild();
    EXPECT_EQ(selectedTitle(*control), c.shown);
    EXPECT_EQ(document->selectedSourceItem(), c.search);
  }
}

TEST_F(ReferenceControlTest, ARequestWhileTheMenuIsOpenIsDropped) {
  write(QStringLiteral("f.txt"), "base\n");
  commitAll();
  open([](const RepositoryController& controller) { return hasLocalBranches(controller, 1); });
  rebuild();
  // Kept only to compare pointers later; the rebuild may have deleted these items, so they must
  // not be used after it.
  const QList<QAction*> before = control->items();
  git({QStringLiteral("branch"), QStringLiteral("feature")});
  document->repositoryController()->status()->scheduleUpdate();
  ASSERT_TRUE(pumpMainUntil([&] { return hasLocalBranches(*document->repositoryController(), 2); }));

  control->window()->show();
  control->openMenu();
  // openMenu() returns with the menu still up. The request below has to be made in that state, as
  // with the menu closed it would be carried out.
  ASSERT_TRUE(control->isMenuOpen());
  QSignalSpy rebuilt(control, &ReferenceControl::menuRebuilt);
  control->updateMenu();
  control->menu()->close();
  ASSERT_FALSE(control->isMenuOpen());
  // A later request's rebuild is the first to run.
  rebuild();
  // This spy has seen the request made under the open menu as well as the later one, so a count of
  // one means that only one of them has led to a rebuild.
  EXPECT_EQ(rebuilt.count(), 1);
  EXPECT_NE(control->items(), before);
  EXPECT_NE(itemTitled(*control, QStringLiteral("feature")), nullptr);
}

TEST(ReferenceControl, OutsideAWindowNothingIsWrittenAndTheControlFadesWhenNarrow) {
  QWidget window;
  auto* control = new ReferenceControl(&window);
  EXPECT_EQ(control->context(), nullptr);
  QSignalSpy rebuilt(control, &ReferenceControl::menuRebuilt);
  control->updateMenu();
  ASSERT_TRUE(pumpMainUntil([&] { return rebuilt.count() > 0; }));
  // Without a context the rebuild still ends with its signal, but the menu is empty and lacks even
  // the entry for all branches and tags.
  EXPECT_TRUE(control->items().isEmpty());
  ReferenceMenuItem chosen(QStringLiteral("main"), SelectedSourceItem(SelectedSourceItem::None{}),
                           SourceListItem::Kind::Case::everything);
  control->update(&chosen);
  // The same spy already holds the first rebuild, so the second one brings it to 2. The choice has
  // no context to go to, yet it still asks for a rebuild.
  ASSERT_TRUE(pumpMainUntil([&] { return rebuilt.count() > 1; }));

  // Qt holds back the resize event of a hidden widget until it is shown, so the window must be
  // visible before the widths are tried.
  window.show();
  struct Case {
    int width;
    double alpha;
  };
  // The edge lies between 40, still invisible, and 41, fully opaque. The widths alternate between
  // the two sides, so each resize after the first has to change the value.
  for (const Case& c : std::vector<Case>{{40, 0.0}, {41, 1.0}, {12, 0.0}, {300, 1.0}}) {
    SCOPED_TRACE(c.width);
    control->resize(c.width, 24);
    EXPECT_EQ(control->alphaValue(), c.alpha);
  }
}

TEST(ReferenceControlMenu, TheTargetWinsOverTheCurrentChoiceAndSearchesWithoutFiltersMatchNothing) {
  const SelectedSourceItem none(SelectedSourceItem::None{});
  const SelectedSourceItem heads(SelectedSourceItem::MergeHeads{});
  const SelectedSourceItem search(SelectedSourceItem::Search{});
  // The third entry stands for a row without a source. A missing choice must not match it: with
  // neither a current choice nor a target the result is no index, not 2.
  const QList<std::optional<SelectedSourceItem>> items = {heads, none, std::nullopt, search};
  struct Case {
    const char* name;
    std::optional<SelectedSourceItem> current;
    std::optional<SelectedSourceItem> target;
    std::optional<qsizetype> expected;
  };
  const std::vector<Case> cases = {
      {"the target", none, heads, 0},
      {"no target: the current one", none, std::nullopt, 1},
      {"nothing at all", std::nullopt, std::nullopt, std::nullopt},
      // Without a repository the search itself is looked for.
      {"a search without repository", none, search, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ReferenceControlMenu::indexToSelect(items, c.current, c.target, nullptr), c.expected);
  }
}
