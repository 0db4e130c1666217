/*
 * Checks the history list in the window's sidebar and the command that compares two changesets.
 * SetUp makes four commits and waits until the list has a row for each, because the tests address
 * rows by number. The comparison test selects rows in the list, waits for the selection to reach
 * the document, sends the command through the window controller and reads the resulting pair back
 * from the document.
 */
#include "GitKit/historyview/list/CommitListModel.h"
#include "GitKit/historyview/list/CommitListTableView.h"
#include "GitKit/historyview/list/CommitListViewController.h"
#include "Keel2Kit/difftool/DiffToolViewController.h"
#include "Keel2Kit/window/CommitListTabController.h"
#include "Keel2Kit/window/SidebarSplitViewController.h"
#include "tests/Keel2Kit/RepositoryWindowFixture.h"

#include <algorithm>
#include <set>

using namespace vantry;
using namespace std::chrono_literals;
using test::pumpMainUntil;

namespace {

QString S(const char* text) { return QString::fromUtf8(text); }

// A merge whose second parent's row lies above the first parent's: the
// row below the side commit is not its parent.
class RepositoryWindowSidebar : public test::RepositoryWindowFixture {
 protected:
  void SetUp() override {
    RepositoryWindowFixture::SetUp();
    write(S("a.txt"), "a\n");
    base = commitAll(S("base"));
    git({S("checkout"), S("-q"), S("-b"), S("side")});
    write(S("side.txt"), "side\n");
    side = commitAll(S("side"));
    git({S("checkout"), S("-q"), S("main")});
    write(S("a.txt"), "a\nb\n");
    mainline = commitAll(S("main"));
    git({S("merge"), S("-q"), S("--no-ff"), S("-m"), S("merge"), S("side")});
    merge = git({S("rev-parse"), S("HEAD")});
    openDocument();
    showWindow();
    list = document->window()->commitListViewController();
    ASSERT_NE(list, nullptr);
    // The document is opened without the working copy, so the rows are the four commits alone,
    // numbered 0 to 3.
    ASSERT_TRUE(pumpMainUntil([&] { return list->model() && list->model()->rowCount() == 4; }, 30s));
  }

  // Returns -1 when no row shows the commit. The bound of 4 relies on SetUp having waited for that
  // many rows.
  int rowOf(const QString& sha) const {
    for (int row = 0; row < 4; ++row) {
      const std::optional<Changeset> changeset = list->changeset(row);
      if (changeset && changeset->commit() && changeset->commit()->oid().rawValue() == sha) return row;
    }
    return -1;
  }
  // A set, so the tests do not depend on the order in which the document holds the pair.
  // Changesets without a commit are left out.
  std::set<QString> selectedShas() const {
    std::set<QString> shas;
    for (const Changeset& changeset : document->selectedChangesets())
      if (changeset.commit()) shas.insert(changeset.commit()->oid().rawValue());
    return shas;
  }

  CommitListViewController* list = nullptr;
  QString base, side, mainline, merge;
};

}  // namespace

TEST_F(RepositoryWindowSidebar, CompareWithPreviousPairsACommitWithItsParent) {
  Keel2BaseRepoWindowController* controller = document->windowController();
  const auto compare = [&] {
    controller->perform({Keel2BaseRepoWindowController::kCompare2ChangesetsCommand, {}, {}});
  };
  struct Case {
    const char* name;
    std::vector<QString> selected;
    std::set<QString> paired;
  };
  const int lastRow = 3;
  std::vector<Case> cases = {
      {"the side commit and its parent", {side}, {side, base}},
      {"the merge and its first parent", {merge}, {}},
      {"the root, last, with the row above", {base}, {}},
      {"two selected stay", {side, mainline}, {side, mainline}},
  };
  // Read from the list, not named: the merge is expected together with whatever commit the row
  // right below it shows.
  cases[1].paired = {merge, list->changeset(rowOf(merge) + 1)->commit()->oid().rawValue()};
  // The root has no parent to pair with, so its partner is the commit in row 2, just above row 3.
  cases[2].paired = {base, list->changeset(lastRow - 1)->commit()->oid().rawValue()};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QList<int> rows;
    for (const QString& sha : c.selected) rows.append(rowOf(sha));
    list->selectRows(rows);
    // The case before leaves a pair selected, so a case with one commit waits here for the count
    // to fall from two to one before the command is sent.
    ASSERT_TRUE(pumpMainUntil([&] { return document->selectedChangesets().size() == c.selected.size(); }));
    compare();
    EXPECT_TRUE(pumpMainUntil([&] { return selectedShas() == c.paired; }));
    EXPECT_EQ(document->mainTabs()->selectedTabViewController(),
              static_cast<QObject*>(document->mainTabs()->diffToolViewController()));
  }

  // With nothing selected, the command is expected to take the two topmost rows, 0 and 1.
  list->selectRows({});
  ASSERT_TRUE(pumpMainUntil([&] { return document->selectedChangesets().empty(); }));
  compare();
  EXPECT_TRUE(pumpMainUntil([&] { return document->selectedChangesets().size() == 2; }));
  EXPECT_EQ(selectedShas(), (std::set<QString>{list->changeset(0)->commit()->oid().rawValue(),
                                               list->changeset(1)->commit()->oid().rawValue()}));
}

TEST_F(RepositoryWindowSidebar, TheSidebarSetsUpItsHistoryList) {
  SidebarSplitViewController* sidebar = document->window()->sidebarSplitViewController();
  ASSERT_NE(sidebar, nullptr);
  EXPECT_EQ(sidebar->handleWidth(), 0);
  // The table's own mode is extended selection, so the limit of two is a setting of the list
  // controller and not of the table's selection mode.
  EXPECT_TRUE(list->limitsToTwoSelections());
  EXPECT_EQ(list->delegate(), static_cast<CommitListViewControllerDelegate*>(sidebar));
  EXPECT_EQ(list->tableView()->selectionMode(), QAbstractItemView::ExtendedSelection);
  EXPECT_FALSE(list->tableView()->isOverscrollEnabled());
  EXPECT_FALSE(sidebar->isEmpty());
  EXPECT_EQ(sidebar->emptyMessage(), S("No Commits"));
  EXPECT_EQ(list->dragSessionDelegate(), static_cast<CommitListDragSessionTracker*>(document->window()));
}

// Builds the sidebar without the fixture, so nothing has given it a history; the test above
// expects the opposite answer from a sidebar over four commits.
TEST(RepositoryWindowSidebarEmpty, ARepositoryWithoutCommitsIsEmpty) {
  SidebarSplitViewController sidebar;
  EXPECT_TRUE(sidebar.isEmpty()) << "no window, no repository";
}
