/*
 * Exercises the search menu from the bottom up: the rows built for repository files, the list
 * model that hands their texts to a view, then the window and its table under key, pointer and
 * close calls. The window tests share a fixture that shows three rows and attaches a recording
 * listener to the table, so a pick can be seen as an entry in a list. The blink after a pick and
 * the closing fade end on the event loop, so those tests pump it until the state settles.
 */
#include "GitKit/search/FileAttachment.h"
#include "GitKit/search/FileSearchMenuItem.h"
#include "GitKit/search/SearchMenuItemDelegate.h"
#include "GitKit/search/SearchMenuListener.h"
#include "GitKit/search/SearchMenuModel.h"
#include "GitKit/search/SearchMenuTableView.h"
#include "GitKit/search/SearchMenuWindow.h"
#include "tests/common/TestSupport.h"

#include <QTest>

#include <gtest/gtest.h>

using namespace vantry;
using vantry::test::pumpMainUntil;

namespace {

const QUrl kRepository = QUrl::fromLocalFile(QStringLiteral("/r"));

// Keeps the picks in order without merging them, so the size of the list tells no pick, one pick
// and a repeated pick apart.
class RecordingListener final : public QObject, public SearchMenuListener {
 public:
  void searchMenuDidSelect(const std::shared_ptr<const SearchMenuItem>& item) override {
    picked.push_back(item);
  }
  SearchMenuItems picked;
};

// The result of make is not checked here, so callers pass only paths that are valid inside
// kRepository.
SearchMenuItems fileRows(const QStringList& paths) {
  SearchMenuItems rows;
  for (const QString& path : paths) rows.push_back(FileSearchMenuItem::make(path, kRepository));
  return rows;
}

}  // namespace

TEST(FileSearchMenuItem, NamesTheFileAndItsFolder) {
  const auto nested = FileSearchMenuItem::make(QStringLiteral("src/app/main.c"), kRepository);
  ASSERT_TRUE(nested);
  EXPECT_EQ(nested->title(), QStringLiteral("main.c"));
  EXPECT_EQ(nested->subtitle(), QStringLiteral("in src/app"));
  EXPECT_EQ(nested->fullURL(), QUrl::fromLocalFile(QStringLiteral("/r/src/app/main.c")));
  EXPECT_EQ(nested->relativePath(), QStringLiteral("src/app/main.c"));
  EXPECT_FALSE(nested->image().isNull());

  const auto top = FileSearchMenuItem::make(QStringLiteral("README"), kRepository);
  ASSERT_TRUE(top);
  EXPECT_EQ(top->title(), QStringLiteral("README"));
  // A file at the top level has no folder to name, so the subtitle is absent instead of an "in"
  // with nothing after it.
  EXPECT_FALSE(top->subtitle());

  // Its token is a new file token for the same file each time.
  const auto token = std::dynamic_pointer_cast<const FileAttachment>(nested->attachment());
  ASSERT_TRUE(token);
  EXPECT_EQ(token->url(), nested->fullURL());
  EXPECT_EQ(token->relativePath(), QStringLiteral("src/app/main.c"));
  // Both returned pointers live until the comparison is done, so different addresses mean two
  // objects and not one address used twice.
  EXPECT_NE(nested->attachment().get(), nested->attachment().get());
}

TEST(FileSearchMenuItem, PathsThatLeaveTheRepositoryMakeNoRow) {
  struct Case {
    const char* name;
    QString path;
    QUrl repository;
  };
  // In "src/../../secret" one step down and two up end one level above the repository. "./a" and
  // "a//b" would stay inside it and are refused all the same, so staying inside is not enough.
  const std::vector<Case> cases = {
      {"empty", QString(), kRepository},
      {"absolute", QStringLiteral("/etc/passwd"), kRepository},
      {"parent", QStringLiteral("../secret"), kRepository},
      {"parent inside", QStringLiteral("src/../../secret"), kRepository},
      {"dot", QStringLiteral("./a"), kRepository},
      {"empty component", QStringLiteral("a//b"), kRepository},
      {"repository not a file URL", QStringLiteral("a"), QUrl(QStringLiteral("https://example.com/r"))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(FileSearchMenuItem::make(c.path, c.repository));
  }
}

TEST(SearchMenuModel, ShowsEveryRowsTextsAndClearsAMissingSubtitle) {
  SearchMenuModel model;
  model.setMenuItems(fileRows({QStringLiteral("src/a.c"), QStringLiteral("README")}));
  ASSERT_EQ(model.rowCount(), 2);
  EXPECT_EQ(model.index(0).data(SearchMenuModel::kSubtitleRole).toString(), QStringLiteral("in src"));
  EXPECT_EQ(model.index(1).data(Qt::DisplayRole).toString(), QStringLiteral("README"));
  // README has no subtitle, and toString() gives an empty string for a missing value as well as
  // for an empty one, so the model may answer either way.
  EXPECT_EQ(model.index(1).data(SearchMenuModel::kSubtitleRole).toString(), QString());
  model.setMenuItems(fileRows({QStringLiteral("b.h")}));
  EXPECT_EQ(model.rowCount(), 1);
  EXPECT_EQ(model.index(0).data(Qt::DisplayRole).toString(), QStringLiteral("b.h"));
  // The model shrank from two rows to one, so row 1 is now past the end and gives no item.
  EXPECT_FALSE(model.item(1));
}

class SearchMenuWindowTests : public ::testing::Test {
 protected:
  // Rows 0 to 2 are a.c, src/b.c and c.c. The height holds three full rows, so the mouse tests can
  // reach the centre of each. If the window is never exposed, the failed ASSERT here keeps the
  // test body from running.
  void SetUp() override {
    menu.setMenuItems(fileRows({QStringLiteral("a.c"), QStringLiteral("src/b.c"), QStringLiteral("c.c")}));
    menu.tableView()->setSearchMenuListener(&listener);
    menu.resize(300, 3 * SearchMenuItemDelegate::kRowHeight + 14);
    menu.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));
  }

  // visualRect() answers in viewport coordinates, so the mouse events that use this point must go
  // to the viewport and not to the table.
  QPoint rowCentre(int row) const {
    return table()->visualRect(table()->menuModel()->index(row, 0)).center();
  }
  SearchMenuTableView* table() const { return menu.tableView(); }

  SearchMenuWindow menu;
  RecordingListener listener;
};

TEST_F(SearchMenuWindowTests, ArrowKeysMoveTheHighlightWithinTheRows) {
  // With no row highlighted, moving up leaves it so, while moving down starts at the first row.
  table()->moveUp();
  EXPECT_EQ(table()->selectedRow(), -1);
  table()->moveDown();
  EXPECT_EQ(table()->selectedRow(), 0);
  // From row 0 three steps down give 1, 2 and 2: the highlight stops at the last row and does not
  // wrap round.
  table()->moveDown();
  table()->moveDown();
  table()->moveDown();
  EXPECT_EQ(table()->selectedRow(), 2);
  table()->moveUp();
  EXPECT_EQ(table()->selectedRow(), 1);
  table()->moveUp();
  table()->moveUp();
  EXPECT_EQ(table()->selectedRow(), 0);

  menu.setMenuItems({});
  table()->moveDown();
  EXPECT_EQ(table()->selectedRow(), -1);
  table()->chooseSelectedRow();
  EXPECT_TRUE(listener.picked.empty());
}

TEST_F(SearchMenuWindowTests, ThePointerHighlightsAndARowIsPickedOnRelease) {
  QWidget* viewport = table()->viewport();
  QTest::mouseMove(viewport, rowCentre(1));
  EXPECT_EQ(table()->selectedRow(), 1);
  QTest::mouseMove(viewport, rowCentre(2));
  EXPECT_EQ(table()->selectedRow(), 2);

  // A press alone must pick nothing and leave the highlight where it is; the release does the
  // picking.
  QTest::mousePress(viewport, Qt::LeftButton, {}, rowCentre(2));
  EXPECT_TRUE(listener.picked.empty());
  EXPECT_EQ(table()->selectedRow(), 2);
  QTest::mouseRelease(viewport, Qt::LeftButton, {}, rowCentre(2));
  ASSERT_EQ(listener.picked.size(), 1u);
  EXPECT_EQ(listener.picked[0]->title(), QStringLiteral("c.c"));
  // The picked row blinks off, then is highlighted again.
  EXPECT_EQ(table()->selectedRow(), -1);
  EXPECT_TRUE(pumpMainUntil([&] { return table()->selectedRow() == 2; }));
  // Highlighting the row again at the end of the blink must not report the item a second time.
  EXPECT_EQ(listener.picked.size(), 1u);

  // Released outside the list: nothing is picked.
  QTest::mouseRelease(viewport, Qt::LeftButton, {}, QPoint(5, viewport->height() + 40));
  EXPECT_EQ(listener.picked.size(), 1u);

  QEvent leave(QEvent::Leave);
  QCoreApplication::sendEvent(table(), &leave);
  EXPECT_EQ(table()->selectedRow(), -1);
}

TEST_F(SearchMenuWindowTests, AHiddenMenuPicksNothing) {
  table()->moveDown();
  menu.hide();
  table()->chooseSelectedRow();
  EXPECT_TRUE(listener.picked.empty());
  // A pick would have blinked the highlight to -1. Still being 0 shows that the call stopped
  // before the blink.
  EXPECT_EQ(table()->selectedRow(), 0);
}

TEST_F(SearchMenuWindowTests, ClosingFadesOnlyAfterAPickAndIgnoresRepeats) {
  menu.closeMenu();
  EXPECT_FALSE(menu.isVisible());
  EXPECT_FALSE(menu.isAnimatingClose());

  menu.show();
  menu.setShouldAnimateClose(true);
  menu.closeMenu();
  // The flag is cleared while the fade runs: it counts when closing starts, and the fade goes on
  // without it.
  menu.setShouldAnimateClose(false);
  EXPECT_TRUE(menu.isAnimatingClose());
  EXPECT_TRUE(menu.isVisible());
  // With the flag now off, a close that was not ignored would hide the window at once, as the
  // first one above did.
  menu.closeMenu();
  EXPECT_TRUE(menu.isVisible());
  EXPECT_TRUE(pumpMainUntil([&] { return !menu.isVisible(); }));
  EXPECT_FALSE(menu.isAnimatingClose());
  // The opacity is back at full once the window is hidden, so the next show() does not start from
  // a faded window.
  EXPECT_DOUBLE_EQ(menu.windowOpacity(), 1.0);
}
