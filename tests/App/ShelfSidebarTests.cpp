/*
 * Checks the sidebar list that mirrors a shelf, together with its menu actions, drops, drags and
 * row moves. Actions change the shelf at once, while the rows follow at the next update(), which a
 * test calls itself or which the controller runs later from the main loop. Tests therefore compare
 * the shelf right after an action but update before they read the rows. The controller refers to
 * the shelf without owning it and must cope with the shelf going away first.
 */
#include "app/comparison/sidebar/ShelfSidebarController.h"
#include "handoff/PrivateFolder.h"
#include "tests/PlatformUi/ScriptedDialogs.h"
#include "tests/common/TestSupport.h"

#include <QElapsedTimer>
#include <QMimeData>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <vector>

using namespace vantry::app;
using Action = ShelfSidebarController::Action;
using vantry::test::pumpMainFor;
using vantry::test::pumpMainUntil;
using vantry::test::RecordingWorkspace;

namespace {

// The files need not exist. The fixed folder is what later tests expect as the subtitle and as the
// folder that gets opened.
ShelfEntry file(const char* name) {
  return ShelfEntry::file(QUrl::fromLocalFile(QStringLiteral("/f/") + QString::fromUtf8(name)));
}
const ShelfEntry kX = file("x.txt");
const ShelfEntry kY = file("y.txt");
const ShelfEntry kZ = file("z.txt");

// A shelf [X, Y, Z] with side A X and side B Y, unless told otherwise.
struct SidebarFixture {
  // Updates straight away so that the list agrees with the shelf before a test starts to count row
  // changes.
  explicit SidebarFixture(QList<ShelfEntry> entries = {kX, kY, kZ}) : shelf(entries), sidebar(shelf) {
    sidebar.update();
  }

  // Reads what the list shows, which can lag behind shelf.entries() until the next update().
  QList<ShelfEntry> rowEntries() const {
    QList<ShelfEntry> entries;
    for (const ShelfSidebarItem& item : sidebar.model().items()) entries.append(item.entry);
    return entries;
  }
  std::vector<std::optional<ShelfEntrySide>> rowSides() const {
    std::vector<std::optional<ShelfEntrySide>> sides;
    for (const ShelfSidebarItem& item : sidebar.model().items()) sides.push_back(item.side);
    return sides;
  }

  // Declared before the sidebar, which is built from it and is destroyed before it.
  Shelf shelf;
  ShelfSidebarController sidebar;
};

// Counts the rows a model inserts, removes and moves, and the rows it redraws.
struct RowEffects {
  // Build this after the fixture, or the first filling of the list may be counted too. The spies
  // count signals, so one signal that spans several rows counts once.
  explicit RowEffects(QAbstractItemModel& model)
      : inserted(&model, &QAbstractItemModel::rowsInserted),
        removed(&model, &QAbstractItemModel::rowsRemoved),
        moved(&model, &QAbstractItemModel::rowsMoved),
        changed(&model, &QAbstractItemModel::dataChanged) {}
  // Redraws are left out on purpose: a row may change its look and still count as having stayed.
  bool rowsStayed() const { return inserted.isEmpty() && removed.isEmpty() && moved.isEmpty(); }

  QSignalSpy inserted, removed, moved, changed;
};

std::unique_ptr<QMimeData> urlsData(const QList<QUrl>& urls) {
  auto data = std::make_unique<QMimeData>();
  data->setUrls(urls);
  return data;
}

constexpr auto kNone = std::nullopt;

}  // namespace

// The sides label rows without reordering them. An entry that is both A and B gets the single
// value both, and clearing a side with an empty optional leaves its row without a label.
TEST(ShelfSidebar, ListsTheShelfInOrderWithItsSides) {
  struct Case {
    const char* name;
    std::optional<ShelfEntry> a;
    std::optional<ShelfEntry> b;
    std::vector<std::optional<ShelfEntrySide>> sides;
  };
  const std::vector<Case> cases = {
      {"A and B", kX, kY, {ShelfEntrySide::a, ShelfEntrySide::b, kNone}},
      {"one entry both sides", kX, kX, {ShelfEntrySide::both, kNone, kNone}},
      {"only B", std::nullopt, kZ, {kNone, kNone, ShelfEntrySide::b}},
      {"no sides", std::nullopt, std::nullopt, {kNone, kNone, kNone}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SidebarFixture fixture;
    fixture.shelf.setAEntry(c.a);
    fixture.shelf.setBEntry(c.b);
    fixture.sidebar.update();
    EXPECT_EQ(fixture.rowEntries(), (QList<ShelfEntry>{kX, kY, kZ}));
    EXPECT_EQ(fixture.rowSides(), c.sides);
  }
}

// The first two entries of a new shelf start as sides A and B, which is why row 0 reports side A
// without being set.
TEST(ShelfSidebar, RowsShowTheEntrysTitleDetailAndSide) {
  SidebarFixture fixture({ShelfEntry::clipping(QStringLiteral("  some text\n")), kY});
  const QAbstractItemModel& model = fixture.sidebar.model();
  EXPECT_EQ(model.index(0, 0).data(Qt::DisplayRole).toString(), QStringLiteral("Text Clipping"));
  EXPECT_EQ(model.index(0, 0).data(ShelfSidebarController::kSubtitleRole).toString(),
            QStringLiteral("some text"));
  EXPECT_EQ(model.index(0, 0).data(ShelfSidebarController::kSideRole).toInt(), int(ShelfEntrySide::a));
  EXPECT_EQ(model.index(1, 0).data(Qt::DisplayRole).toString(), QStringLiteral("y.txt"));
  EXPECT_EQ(model.index(1, 0).data(ShelfSidebarController::kSubtitleRole).toString(), QStringLiteral("/f"));
  EXPECT_FALSE(model.index(1, 0).data(Qt::DecorationRole).value<QIcon>().isNull())
      << "a file that is not there still gets an icon";
}

// X starts as A and Y as B. Making X side B turns row 0 from a to both and row 1 from b to none,
// hence two redraws; row 2 is left alone.
TEST(ShelfSidebar, ASideChangeRedrawsRowsWithoutMovingThem) {
  SidebarFixture fixture;
  RowEffects effects(fixture.sidebar.model());
  ASSERT_TRUE(fixture.sidebar.isEnabled(Action::setAsB, 0));
  fixture.sidebar.perform(Action::setAsB, 0);
  fixture.sidebar.update();
  EXPECT_EQ(fixture.rowSides(),
            (std::vector<std::optional<ShelfEntrySide>>{ShelfEntrySide::both, kNone, kNone}));
  EXPECT_TRUE(effects.rowsStayed());
  EXPECT_EQ(effects.changed.size(), 2) << "the new both row and the former side B row";
}

TEST(ShelfSidebar, FollowsEntriesAddedRemovedAndMoved) {
  SidebarFixture fixture;
  RowEffects effects(fixture.sidebar.model());
  // Z is already on the shelf, so inserting it moves it to the front instead of adding a second
  // copy.
  fixture.shelf.insert({kZ}, 0);
  fixture.sidebar.update();
  EXPECT_EQ(fixture.rowEntries(), (QList<ShelfEntry>{kZ, kX, kY}));
  EXPECT_EQ(effects.moved.size(), 1) << "a moved entry moves its row";
  EXPECT_TRUE(effects.inserted.isEmpty());

  // Z is neither side here, X and Y are, so the remove action is enabled for it.
  fixture.sidebar.perform(Action::remove, 0);
  fixture.sidebar.update();
  EXPECT_EQ(fixture.rowEntries(), (QList<ShelfEntry>{kX, kY}));
  EXPECT_EQ(effects.removed.size(), 1);

  fixture.shelf.add({file("w.txt")});
  fixture.sidebar.update();
  EXPECT_EQ(fixture.rowEntries(), (QList<ShelfEntry>{kX, kY, file("w.txt")}));
  EXPECT_EQ(effects.inserted.size(), 1);
}

TEST(ShelfSidebar, ShelfChangesReachTheListAtMostOncePerInterval) {
  SidebarFixture fixture;
  // Lets one interval pass so that an update still pending from the fixture's setup is not counted
  // by the spy.
  pumpMainFor(ShelfSidebarController::kUpdateInterval);
  QSignalSpy updates(&fixture.sidebar, &ShelfSidebarController::updated);

  // One operation's several announcements are one update.
  fixture.shelf.add({file("p.txt")});
  fixture.shelf.setAEntry(kZ);
  EXPECT_TRUE(updates.isEmpty()) << "never in the middle of the caller's work";
  ASSERT_TRUE(pumpMainUntil([&] { return !updates.isEmpty(); }));
  EXPECT_EQ(updates.size(), 1);
  // Z is still in row 2 because add() puts p.txt at the end.
  EXPECT_EQ(fixture.rowSides()[2], ShelfEntrySide::a);

  // Ten changes spread over one interval: however slowly the machine runs
  // them, no two updates come closer than the interval (less the timer's
  // coarseness).
  updates.clear();
  QElapsedTimer clock;
  clock.start();
  std::vector<qint64> updatedAt;
  QObject::connect(&fixture.sidebar, &ShelfSidebarController::updated, &fixture.sidebar,
                   [&] { updatedAt.push_back(clock.elapsed()); });
  for (int change = 0; change < 10; ++change) {
    // Brings the last entry to the front, so each step is a real change while the shelf keeps its
    // four entries: [X, Y, Z, p] becomes [p, X, Y, Z]. Ten steps end at [Z, p, X, Y], which
    // differs from the start, so the final comparison cannot pass on an old list.
    fixture.shelf.insert({fixture.shelf.entries().last()}, 0);
    pumpMainFor(ShelfSidebarController::kUpdateInterval / 10);
  }
  // Leaves time for an update that is still waiting out its interval after the last change.
  pumpMainFor(2 * ShelfSidebarController::kUpdateInterval);
  ASSERT_FALSE(updatedAt.empty());
  for (std::size_t next = 1; next < updatedAt.size(); ++next)
    EXPECT_GE(updatedAt[next] - updatedAt[next - 1], ShelfSidebarController::kUpdateInterval.count() * 9 / 10)
        << "update " << next;
  EXPECT_EQ(fixture.rowEntries(), fixture.shelf.entries()) << "the last update shows the final state";
}

// An entry cannot be set to a side it already has, and an entry on either side cannot be removed.
// Showing in the file viewer needs a file, so a clipping has it disabled. Rows outside the shelf,
// -1 included, have everything disabled.
TEST(ShelfSidebar, MenuItemsFollowTheClickedEntry) {
  const ShelfEntry clip = ShelfEntry::clipping(QStringLiteral("text"));
  struct Case {
    const char* name;
    QList<ShelfEntry> entries;
    int row;
    // set as A, set as B, remove, show in the file viewer
    std::array<bool, 4> enabled;
  };
  const std::vector<Case> cases = {
      {"the space below the rows", {kX, kY, kZ}, -1, {false, false, false, false}},
      {"a row past the shelf", {kX, kY, kZ}, 3, {false, false, false, false}},
      {"side A, a file", {kX, kY, kZ}, 0, {false, true, false, true}},
      {"side B", {kX, kY, kZ}, 1, {true, false, false, true}},
      {"a clipping that is neither side", {kX, kY, clip}, 2, {true, true, true, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SidebarFixture fixture(c.entries);
    // Must keep the order of Case::enabled, since one index reads both arrays.
    const std::array<Action, 4> actions = {Action::setAsA, Action::setAsB, Action::remove,
                                           Action::showInFileViewer};
    for (size_t i = 0; i < actions.size(); ++i)
      EXPECT_EQ(fixture.sidebar.isEnabled(actions[i], c.row), c.enabled[i]) << i;
  }
}

TEST(ShelfSidebar, MenuActionsChangeOnlyTheShelf) {
  SidebarFixture fixture;
  fixture.sidebar.perform(Action::setAsA, 2);
  EXPECT_EQ(fixture.shelf.aEntry(), kZ);
  // Z is now both sides and Y has lost side B. That decides the next steps: Z can no longer be
  // removed, while Y can.
  fixture.sidebar.perform(Action::setAsB, 2);
  EXPECT_EQ(fixture.shelf.bEntry(), kZ) << "an entry may be both sides";

  // A disabled action does nothing when sent anyway.
  fixture.sidebar.perform(Action::remove, 2);
  fixture.sidebar.perform(Action::setAsA, -1);
  EXPECT_EQ(fixture.shelf.entries(), (QList<ShelfEntry>{kX, kY, kZ}));
  EXPECT_EQ(fixture.shelf.aEntry(), kZ);

  // In a new fixture this call would do nothing, as Y would still be side B.
  fixture.sidebar.perform(Action::remove, 1);
  EXPECT_EQ(fixture.shelf.entries(), (QList<ShelfEntry>{kX, kZ}));
}

// The folder that holds the file is opened and not the file itself. The clipping in the middle is
// passed over, so three actions leave two URLs.
TEST(ShelfSidebar, ShowingAFileOpensItsFolder) {
  SidebarFixture fixture(
      {kX, ShelfEntry::clipping(QStringLiteral("t")),
       ShelfEntry::file(QUrl::fromLocalFile(vantry::PrivateFolder::path() + QStringLiteral("/held/a.txt")))});
  // Created before the actions so that what they open is recorded here.
  RecordingWorkspace workspace;
  fixture.sidebar.perform(Action::showInFileViewer, 0);
  fixture.sidebar.perform(Action::showInFileViewer, 1);
  fixture.sidebar.perform(Action::showInFileViewer, 2);
  EXPECT_EQ(workspace.opened,
            (QList<QUrl>{QUrl::fromLocalFile(QStringLiteral("/f")),
                         QUrl::fromLocalFile(vantry::PrivateFolder::path() + QStringLiteral("/held"))}))
      << "a clipping shows nothing; a temporary file is shown like any other";
}

// A drop goes in at the given row, and several files end up in reverse: p and q dropped at row 1
// of [X, Y] give [X, q, p, Y], as if each were inserted at row 1 in turn. A refused drop must
// return false and also leave the shelf as it was.
TEST(ShelfSidebar, DropsBetweenRows) {
  const QUrl p = QUrl::fromLocalFile(QStringLiteral("/f/p.txt"));
  const QUrl q = QUrl::fromLocalFile(QStringLiteral("/f/q.txt"));
  const QUrl web(QStringLiteral("https://example.org/page.html"));
  auto text = [](const char* content) {
    auto data = std::make_unique<QMimeData>();
    data->setText(QString::fromUtf8(content));
    return data;
  };
  // Carries the address both as a URL and as text. If a refused URL fell back on the text, the
  // drop would show up as a clipping.
  auto webLink = [&] {
    auto data = urlsData({web});
    data->setText(web.toString());
    return data;
  };
  struct Case {
    const char* name;
    std::unique_ptr<QMimeData> data;
    int row;
    bool taken;
    QList<ShelfEntry> expected;
  };
  // Filled one by one because a Case owns its data through a unique_ptr, and the elements of an
  // initializer list cannot be moved out.
  std::vector<Case> cases;
  cases.push_back(
      {"two new files", urlsData({p, q}), 1, true, {kX, ShelfEntry::file(q), ShelfEntry::file(p), kY}});
  cases.push_back({"text becomes a clipping",
                   text("dropped words"),
                   1,
                   true,
                   {kX, ShelfEntry::clipping(QStringLiteral("dropped words")), kY}});
  cases.push_back({"a web link is never fetched nor kept as text", webLink(), 1, false, {kX, kY}});
  // Unusable URLs are skipped one at a time, so the file beside the link is still taken.
  cases.push_back({"a web link among files", urlsData({web, p}), 0, true, {ShelfEntry::file(p), kX, kY}});
  // The scheme is file, so a look at the scheme alone would accept it; the host name is what rules
  // it out.
  cases.push_back({"a file of another host",
                   urlsData({QUrl(QStringLiteral("file://server/share/a.txt"))}),
                   0,
                   false,
                   {kX, kY}});
  cases.push_back({"nothing readable", std::make_unique<QMimeData>(), 0, false, {kX, kY}});
  // Row 2 equals the number of rows and means the gap after the last one.
  cases.push_back({"after the last row", urlsData({p}), 2, true, {kX, kY, ShelfEntry::file(p)}});
  cases.push_back({"an entry already there moves", urlsData({kY.url().value()}), 0, true, {kY, kX}});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SidebarFixture fixture({kX, kY});
    EXPECT_EQ(fixture.sidebar.drop(*c.data, c.row), c.taken);
    EXPECT_EQ(fixture.shelf.entries(), c.expected);
  }
  EXPECT_TRUE(ShelfSidebarController::acceptsDrop(ShelfSidebarController::DropPosition::betweenRows));
  EXPECT_FALSE(ShelfSidebarController::acceptsDrop(ShelfSidebarController::DropPosition::ontoRow));
}

// A file is handed over as a URL without plain text, and a clipping as text without URLs. A row
// past the end gives a null pointer, so callers have to check the result.
TEST(ShelfSidebar, DraggingOutHandsOverTheURLOrTheText) {
  const QString text = QStringLiteral("clipped\ntext");
  SidebarFixture fixture({kX, ShelfEntry::clipping(text), kZ});
  const std::unique_ptr<QMimeData> fileData = fixture.sidebar.dragData(0);
  ASSERT_TRUE(fileData);
  EXPECT_EQ(fileData->urls(), QList<QUrl>{kX.url().value()});
  EXPECT_FALSE(fileData->hasFormat(QStringLiteral("text/plain")));
  const std::unique_ptr<QMimeData> clipData = fixture.sidebar.dragData(1);
  ASSERT_TRUE(clipData);
  EXPECT_EQ(clipData->text(), text);
  EXPECT_FALSE(clipData->hasUrls());
  EXPECT_FALSE(fixture.sidebar.dragData(3));

  // What a row hands over, dropped back, moves that row.
  EXPECT_TRUE(fixture.sidebar.drop(*fixture.sidebar.dragData(2), 0));
  EXPECT_EQ(fixture.shelf.entries(), (QList<ShelfEntry>{kZ, kX, ShelfEntry::clipping(text)}));
  // There is no update() between the two drops. The first made the shelf [Z, X, clipping], and
  // dragData(2) already answers with the clipping that is now in row 2.
  EXPECT_TRUE(fixture.sidebar.drop(*fixture.sidebar.dragData(2), 1));
  EXPECT_EQ(fixture.shelf.entries(), (QList<ShelfEntry>{kZ, ShelfEntry::clipping(text), kX}));
}

// The target is a gap between rows, counted before the move. With three rows it runs from 0 to 3,
// so moving row 0 to gap 2 places X between Y and Z, at index 1. A row past the shelf is ignored.
TEST(ShelfSidebar, MovingRows) {
  struct Case {
    const char* name;
    int from;
    int to;
    QList<ShelfEntry> expected;
  };
  const std::vector<Case> cases = {
      {"the last above the first", 2, 0, {kZ, kX, kY}},     {"the first below the last", 0, 3, {kY, kZ, kX}},
      {"the first between the others", 0, 2, {kY, kX, kZ}}, {"onto its own place", 1, 1, {kX, kY, kZ}},
      {"a row past the shelf", 3, 0, {kX, kY, kZ}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SidebarFixture fixture;
    fixture.sidebar.moveRow(c.from, c.to);
    EXPECT_EQ(fixture.shelf.entries(), c.expected);
    fixture.sidebar.update();
    EXPECT_EQ(fixture.rowEntries(), c.expected);
  }
}

// The list empties as soon as the shelf is destroyed, with no update() and no pumping. After that
// the actions are disabled, drops are refused and there is no drag data.
TEST(ShelfSidebar, AShelfThatIsGoneLeavesAnEmptyList) {
  auto shelf = std::make_unique<Shelf>(QList<ShelfEntry>{kX, kY, kZ});
  ShelfSidebarController sidebar(*shelf);
  // The constructor has already filled the list, as no update() was called.
  ASSERT_EQ(sidebar.model().rowCount(), 3);
  shelf.reset();
  EXPECT_EQ(sidebar.model().rowCount(), 0);
  EXPECT_FALSE(sidebar.isEnabled(Action::setAsA, 0));
  // These two calls have no result to compare; they only have to return without reaching for the
  // shelf.
  sidebar.perform(Action::setAsA, 0);
  sidebar.moveRow(0, 1);
  EXPECT_FALSE(sidebar.drop(*urlsData({kX.url().value()}), 0));
  EXPECT_FALSE(sidebar.dragData(0));
}
