/*
 * Drives the sidebar's compare menu on a repository window, from the right click to the sheet its
 * entry opens. The fixture waits until the commit list holds at least three rows, so both tests
 * may use rows 0 to 2. One test checks selection and title for clicks on the rows and below them;
 * the other triggers the entry and pumps the main loop until the sheet is attached.
 */
#include "GitKit/historyview/list/CommitListModel.h"
#include "GitKit/historyview/list/CommitListTableView.h"
#include "GitKit/historyview/list/CommitListViewController.h"
#include "Keel2Kit/window/SelectCommitViewController.h"
#include "Keel2Kit/window/SidebarSplitViewController.h"
#include "tests/Keel2Kit/SelectCommitFixture.h"

#include <QMenu>

#include <algorithm>

using namespace vantry;
using namespace std::chrono_literals;
using test::pumpMainUntil;

namespace {

QString S(const char* text) { return QString::fromUtf8(text); }

class SidebarCompareMenu : public test::SelectCommitFixture {
 protected:
  void SetUp() override {
    SelectCommitFixture::SetUp();
    sidebar = document->window()->sidebarSplitViewController();
    ASSERT_NE(sidebar, nullptr);
    list = sidebar->commitListViewController();
    ASSERT_NE(list, nullptr);
    // The rows arrive while the main loop runs, so they are awaited; three are needed because the
    // tests click as far down as row 2.
    ASSERT_TRUE(pumpMainUntil([&] { return list->model()->rowCount() >= 3; }, 30s));
    table = list->tableView();
  }

  // showCompareMenu() takes a screen position, while visualRect() answers in viewport coordinates;
  // mapping from the table itself would miss the offset of its frame or header.
  QPoint globalCentreOf(int row) const {
    return table->viewport()->mapToGlobal(table->visualRect(table->model()->index(row, 0)).center());
  }
  // The order of a selection is unspecified, so the rows are sorted before they are compared.
  QList<int> selectedRows() const {
    QList<int> rows = table->selectedRows();
    std::sort(rows.begin(), rows.end());
    return rows;
  }

  SidebarSplitViewController* sidebar = nullptr;
  CommitListViewController* list = nullptr;
  CommitListTableView* table = nullptr;
};

}  // namespace

// A right click selects the clicked row alone and offers one entry, named
// after whether it is the top row; below the rows nothing happens.
TEST_F(SidebarCompareMenu, RightClickOffersToCompareTheClickedRow) {
  struct Case {
    const char* name;
    QList<int> selectedBefore;
    int clicked;
    QString title;
  };
  const std::vector<Case> cases = {
      {"the top row", {}, 0, S("Compare with a commit…")},
      {"another row", {0}, 2, S("Compare with another commit…")},
      {"one row of two selected", {1, 2}, 1, S("Compare with another commit…")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    list->selectRows(c.selectedBefore);
    QMenu* menu = sidebar->showCompareMenu(globalCentreOf(c.clicked));
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(selectedRows(), QList<int>{c.clicked});
    // An assertion, since front() on an empty list is undefined.
    ASSERT_EQ(menu->actions().size(), 1);
    EXPECT_EQ(menu->actions().front()->text(), c.title);
    menu->close();
  }

  list->selectRows({1});
  const QRect last = table->visualRect(table->model()->index(list->model()->rowCount() - 1, 0));
  const QPoint below = table->viewport()->mapToGlobal(QPoint(last.center().x(), last.bottom() + 20));
  // The point must lie under the last row yet still inside the viewport, or the click would not
  // test the empty part of the list.
  ASSERT_LT(last.bottom() + 20, table->viewport()->height());
  EXPECT_EQ(sidebar->showCompareMenu(below), nullptr);
  EXPECT_EQ(selectedRows(), QList<int>{1});
}

// Choosing the entry opens the chooser as a sheet on the repository window,
// 40 pixels narrower and 75 lower than it, over the document's commit.
TEST_F(SidebarCompareMenu, TheEntryOpensTheChooserSheet) {
  // A known size makes the sheet's size exact: 1000 - 40 = 960 wide and 700 - 75 = 625 high.
  document->window()->resize(1000, 700);
  QMenu* menu = sidebar->showCompareMenu(globalCentreOf(1));
  ASSERT_NE(menu, nullptr);
  menu->actions().front()->trigger();
  ASSERT_TRUE(pumpMainUntil([&] { return document->window()->attachedSheet() != nullptr; }));
  auto* opened = qobject_cast<SelectCommitWindow*>(document->window()->attachedSheet());
  ASSERT_NE(opened, nullptr);
  sheet = opened;
  EXPECT_EQ(opened->size(), QSize(960, 625));
  EXPECT_EQ(opened->windowModality(), Qt::WindowModal);
  ASSERT_NE(qobject_cast<SelectCommitViewController*>(opened->contentView()), nullptr);
  // The list may appear later than the sheet, so it is awaited separately.
  EXPECT_TRUE(pumpMainUntil([&] { return opened->commitList() != nullptr; }));
  EXPECT_EQ(opened->repositoryController(), document->repositoryController());
}
