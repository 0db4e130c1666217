/*
 * Drives the shelf sidebar as a user would, with real Qt mouse and drag events, and checks the
 * outcome in the shelf, the model, the context menu and the rendered pixels. The fixture shows a
 * sidebar over a small shelf, and the tests derive each click, drag or probe point from the row
 * rectangles it reports. Where a test changes the shelf and then reads rows or pixels, it first
 * calls update() on the controller, so that the view has caught up.
 */
#include "UtilityKit/KitColors.h"
#include "app/comparison/sidebar/ShelfEntryRowDelegate.h"
#include "app/comparison/sidebar/ShelfSidebar.h"

#include <QApplication>
#include <QDropEvent>
#include <QMenu>
#include <QMimeData>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>

using namespace vantry;
using namespace vantry::app;
using DropPosition = ShelfSidebarController::DropPosition;

namespace {

ShelfEntry file(const char* name) {
  return ShelfEntry::file(QUrl::fromLocalFile(QStringLiteral("/f/") + QString::fromUtf8(name)));
}
const ShelfEntry kX = file("x.txt");
const ShelfEntry kY = file("y.txt");
const ShelfEntry kZ = file("z.txt");

struct WidgetFixture {
  explicit WidgetFixture(QList<ShelfEntry> entries = {kX, kY, kZ}) : shelf(entries), sidebar(shelf) {
    sidebar.resize(260, 400);
    sidebar.show();
    // Lets the pending show and layout events run, so that the row rectangles asked for later are
    // those of the shown, 260 by 400 sidebar.
    QApplication::processEvents();
  }
  QRect item(int row) const { return sidebar.visualRect(sidebar.model()->index(row, 0)); }
  // The part of an item that the delegate treats as its row. The item itself also takes in the gap
  // between rows, so badge probes start from this rectangle and drop points from item().
  QRect row(int index) const { return ShelfEntryRowDelegate::rowRect(item(index)); }

  // Sends a drag over `point` and, when `drop` holds, the drop there; answers
  // whether the list took the last event.
  bool drag(const QMimeData& data, const QPoint& point, bool drop) {
    // Only the widget that took the drag's entry is sent its moves and drop.
    QDragEnterEvent enter(point, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(sidebar.viewport(), &enter);
    QDragMoveEvent move(point, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(sidebar.viewport(), &move);
    // No leave event follows the move, so the sidebar stays in the middle of the drag and the
    // caller can still read dropIndicatorRow().
    if (!drop) return move.isAccepted();
    QDropEvent dropped(point, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(sidebar.viewport(), &dropped);
    return dropped.isAccepted();
  }

  // Must stay declared before the sidebar, which is built on it: members are constructed in this
  // order and destroyed in reverse, so the shelf outlives its view.
  Shelf shelf;
  ShelfSidebar sidebar;
};

// Compares by the sum of the three channel differences and ignores alpha. Differences of 10, 10
// and 20 add up to 40 and still pass; one more step in a channel fails. This leaves room for
// blending at a badge's edge.
bool near(const QColor& seen, const QColor& expected) {
  const int tolerance = 40;
  return std::abs(seen.red() - expected.red()) + std::abs(seen.green() - expected.green()) +
             std::abs(seen.blue() - expected.blue()) <=
         tolerance;
}

}  // namespace

TEST(ShelfSidebarWidget, ClickingARowSelectsNothing) {
  WidgetFixture fixture;
  QTest::mouseClick(fixture.sidebar.viewport(), Qt::LeftButton, {}, fixture.item(1).center());
  EXPECT_FALSE(fixture.sidebar.selectionModel()->hasSelection());
  EXPECT_EQ(fixture.shelf.entries(), (QList<ShelfEntry>{kX, kY, kZ}));
}

TEST(ShelfSidebarWidget, DropTargetsPartRowsInTheirMiddle) {
  WidgetFixture fixture;
  const QRect first = fixture.item(0);
  const QRect second = fixture.item(1);
  EXPECT_EQ(first.bottom() + 1, second.top()) << "the gap between rows belongs to the rows";
  const int x = second.center().x();
  struct Case {
    const char* name;
    QPoint point;
    int row;
    DropPosition position;
  };
  // For betweenRows the row is an insertion index, not the row under the pointer: the last pixels
  // of item 0 already give 1, and the space below three rows gives 3, one past the last row.
  const std::vector<Case> cases = {
      {"the gap above the first row", QPoint(x, first.top() + 1), 0, DropPosition::betweenRows},
      {"the gap between two rows", QPoint(x, second.top() + 1), 1, DropPosition::betweenRows},
      {"the gap's upper half", QPoint(x, first.bottom() - 1), 1, DropPosition::betweenRows},
      {"the middle of a row", second.center(), 1, DropPosition::ontoRow},
      {"the space below the rows", QPoint(x, fixture.item(2).bottom() + 30), 3, DropPosition::betweenRows},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ShelfSidebar::DropTarget target = fixture.sidebar.dropTarget(c.point);
    EXPECT_EQ(target.row, c.row);
    EXPECT_EQ(target.position, c.position);
  }
}

TEST(ShelfSidebarWidget, DroppedFilesLandBetweenRowsAndNeverOntoOne) {
  WidgetFixture fixture({kX, kY});
  QMimeData files;
  const QUrl p = QUrl::fromLocalFile(QStringLiteral("/f/p.txt"));
  files.setUrls({p});

  EXPECT_FALSE(fixture.drag(files, fixture.item(1).center(), false))
      << "onto a row is refused while dragging";
  EXPECT_FALSE(fixture.sidebar.dropIndicatorRow());
  EXPECT_FALSE(fixture.drag(files, fixture.item(1).center(), true));
  EXPECT_EQ(fixture.shelf.entries(), (QList<ShelfEntry>{kX, kY}));

  // One pixel below the top of item 1 lies in the gap, so the insertion index is 1 and the dropped
  // file lands between the two entries.
  const QPoint between(fixture.item(1).center().x(), fixture.item(1).top() + 1);
  EXPECT_TRUE(fixture.drag(files, between, false));
  EXPECT_EQ(fixture.sidebar.dropIndicatorRow(), 1);
  EXPECT_TRUE(fixture.drag(files, between, true));
  EXPECT_FALSE(fixture.sidebar.dropIndicatorRow());
  EXPECT_EQ(fixture.shelf.entries(), (QList<ShelfEntry>{kX, ShelfEntry::file(p), kY}));
  fixture.sidebar.controller().update();
  EXPECT_EQ(fixture.sidebar.model()->rowCount(), 3);

  // The link carries its address as text too, so the refusal also shows that the text is not taken
  // in as a clipping instead.
  QMimeData link;
  link.setUrls({QUrl(QStringLiteral("https://example.org/"))});
  link.setText(QStringLiteral("https://example.org/"));
  EXPECT_FALSE(fixture.drag(link, between, true)) << "a web link is refused";
  EXPECT_EQ(fixture.shelf.entries().size(), 3);
}

TEST(ShelfSidebarWidget, TheContextMenuActsOnTheRowItOpenedOn) {
  WidgetFixture fixture({kX, kY, ShelfEntry::clipping(QStringLiteral("words"))});
  struct Case {
    const char* name;
    int row;
    std::vector<bool> enabled;
  };
  // One flag for each action in menu order; comparing whole vectors also fixes the number of
  // actions at four. Row -1 stands for a menu opened on no row, where everything is disabled.
  const std::vector<Case> cases = {
      {"below the rows", -1, {false, false, false, false}},
      {"side A", 0, {false, true, false, true}},
      {"a clipping", 2, {true, true, true, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::unique_ptr<QMenu> menu = fixture.sidebar.makeContextMenu(c.row);
    std::vector<bool> enabled;
    for (QAction* action : menu->actions()) enabled.push_back(action->isEnabled());
    EXPECT_EQ(enabled, c.enabled);
  }
  // The temporary menu lives until the end of this statement, long enough for its third action to
  // run. That action takes the clipping off the shelf.
  fixture.sidebar.makeContextMenu(2)->actions().at(2)->trigger();
  EXPECT_EQ(fixture.shelf.entries(), (QList<ShelfEntry>{kX, kY}));
}

TEST(ShelfSidebarWidget, BadgesShowTheSidesInTheirColours) {
  WidgetFixture fixture;
  // Row 0 becomes side B and row 1 side A, the reverse of list order, so colours given out by
  // position would fail. Row 2 stays without a side and supplies the plain background.
  fixture.shelf.setBEntry(kX);
  fixture.shelf.setAEntry(kY);
  fixture.sidebar.controller().update();
  QImage picture = fixture.sidebar.viewport()->grab().toImage();
  const QColor background = picture.pixelColor(fixture.row(2).topLeft() + QPoint(2, 10));
  // Inside a badge's square, left of its letter.
  EXPECT_TRUE(near(picture.pixelColor(fixture.row(0).topLeft() + QPoint(2, 10)), KitColors::commitB()));
  EXPECT_TRUE(near(picture.pixelColor(fixture.row(1).topLeft() + QPoint(2, 10)), KitColors::commitA()));
  EXPECT_FALSE(near(background, KitColors::commitA()) || near(background, KitColors::commitB()))
      << "an entry that is neither side has no badge";

  // The first row now holds both sides and the second none, while background keeps the colour read
  // from the earlier picture.
  fixture.shelf.setAEntry(kX);
  fixture.sidebar.controller().update();
  picture = fixture.sidebar.viewport()->grab().toImage();
  const QPoint corner = fixture.row(0).topLeft();
  const int offset = ShelfEntryRowDelegate::kBothBadgeOffset;
  EXPECT_TRUE(near(picture.pixelColor(corner + QPoint(2, 4)), KitColors::commitA()));
  EXPECT_TRUE(near(picture.pixelColor(corner + QPoint(offset + 2, offset + 9)), KitColors::commitB()))
      << "B lies over A, shifted right and down";
  EXPECT_TRUE(near(picture.pixelColor(fixture.row(1).topLeft() + QPoint(2, 10)), background))
      << "the former side A row lost its badge";
}
