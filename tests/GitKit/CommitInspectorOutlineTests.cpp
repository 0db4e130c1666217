/*
 * Drives the inspector's outline view with a small data source in place of the real controller,
 * and checks row geometry, selection, reloading, cells, drawn rows and the paths a right click
 * acts on. FakeSource answers the view's questions from plain vectors that a test fills, and
 * records each selection change it is told of. open() fills the top-level items, connects the
 * source and shows the window; files and fixed heights have to be set before it, or be followed by
 * a reload. Icons, card contents and changed cell heights arrive through the event loop and are
 * awaited.
 */
#include "GitCore/git/TreeCache.h"
#include "GitKit/document/FileIconImage.h"
#include "GitKit/historyview/card/CommitInspectorSummaryView.h"
#include "GitKit/historyview/inspector/CITreeEntryItem.h"
#include "GitKit/historyview/inspector/CITreeItem.h"
#include "GitKit/historyview/inspector/CommitInspectorCardCell.h"
#include "GitKit/historyview/inspector/CommitInspectorContentView.h"
#include "GitKit/historyview/inspector/CommitInspectorOutlineDataSource.h"
#include "GitKit/historyview/inspector/CommitInspectorOutlineModel.h"
#include "GitKit/historyview/inspector/CommitInspectorOutlineView.h"
#include "GitKit/historyview/inspector/CommitInspectorTreeEntryCell.h"
#include "platform/OperationQueue.h"
#include "tests/GitKit/CommitInspectorFixture.h"

#include <QAbstractItemModelTester>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QTest>
#include <QVBoxLayout>

#include <tuple>
#include <vector>

using namespace vantry;
using namespace vantry::test;

using Type = CIItem::CIItemType;
using Item = CommitInspectorOutlineItem;

namespace {

// A directory group as the changed-files list names one.
struct FakeGroup {};

// Rows over a list of top-level items, as the inspector's controller
// answers for its own, with the cells of the inspector; a group row of a
// changed-files list may follow. Heights, when given, fix every row's.
class FakeSource : public CommitInspectorOutlineDataSource {
 public:
  // With four top items, a group and three files the root has eight children when the files follow
  // the group, and five when they lie under it.
  int numberOfChildren(const Item& item) override {
    if (item.isRoot()) return int(top.size()) + (group ? 1 : 0) + (filesUnderGroup ? 0 : int(files.size()));
    if (isGroupItem(item)) return filesUnderGroup ? int(files.size()) : 0;
    // Calling children() makes an item's children, whereas isItemExpandable() only counts them.
    // Group and file rows of the changed-files list carry no inspector item; a file row therefore
    // has no children.
    return item.inspectorItem() ? int(item.inspectorItem()->children().size()) : 0;
  }
  // The order at the root is top items, then the group, then the files. An Item for a file keeps a
  // raw pointer into the files vector, so that vector must not reallocate or be cleared while such
  // items are still read.
  Item child(int index, const Item& item) override {
    if (isGroupItem(item))
      return Item(fileRows[size_t(index)], Item::FileListRow::file, &files[size_t(index)]);
    if (!item.isRoot()) return Item(item.inspectorItem()->children()[size_t(index)]);
    if (size_t(index) < top.size()) return Item(top[size_t(index)]);
    index -= int(top.size());
    // The decrement both tests for the group and steps over it. With four top items and a group,
    // index 5 becomes 1 here, is not the group, and drops to 0, the first file. Without a group
    // the condition stops early and the index stays as it is.
    if (group && index-- == 0) return Item(group, Item::FileListRow::directoryGroup, nullptr);
    return Item(fileRows[size_t(index)], Item::FileListRow::file, &files[size_t(index)]);
  }
  bool isItemExpandable(const Item& item) override {
    if (isGroupItem(item)) return filesUnderGroup;
    if (!item.inspectorItem()) return false;
    // A subject counts as expandable even when its message has no body, so its row can be opened
    // without showing anything below.
    return item.isInspectorItem(Type::subject) || item.inspectorItem()->numberOfChildren() > 0;
  }
  QWidget* viewForItem(const Item& item, QWidget* parent) override {
    // Returning no widget is what marks a row as drawn by the source. heightOfDrawnItem(),
    // drawItem() and textOfDrawnItem() test the same condition and have to agree with it.
    if (item.file() && drawsFiles) return nullptr;
    if (item.file()) {
      auto* cell = new QLabel(item.file()->displayPath(), parent);
      cell->setFixedHeight(18);
      return cell;
    }
    if (!item.inspectorItem()) {
      auto* cell = new QLabel(S("group"), parent);
      cell->setFixedHeight(18);
      return cell;
    }
    CommitInspectorCell* cell = CommitInspectorCell::make(item.inspectorItem()->type(), parent);
    cell->setItem(item.inspectorItem());
    cell->updateCell();
    // Heights are dealt out in the order cells are made, not by row number, and start over at the
    // end of the list. The counter moves only when heights are given.
    if (!heights.empty()) cell->setFixedHeight(heights[size_t(made++) % heights.size()]);
    return cell;
  }
  std::optional<int> heightOfDrawnItem(const Item& item) override {
    return item.file() && drawsFiles ? std::optional(kDrawnHeight) : std::nullopt;
  }
  // The left half of a drawn row in the file colour.
  void drawItem(const Item& item, QPainter* painter, const QStyleOptionViewItem& option) override {
    if (!item.file() || !drawsFiles) return;
    // Half the width is taken off the right side, so whatever the view painted underneath, such as
    // a selection highlight, stays visible there.
    painter->fillRect(option.rect.adjusted(0, 0, -option.rect.width() / 2, 0), kFileColour);
  }
  QString textOfDrawnItem(const Item& item) override {
    return item.file() && drawsFiles ? item.file()->displayPath() : QString();
  }
  bool isGroupItem(const Item& item) override {
    return item.fileListRow() == Item::FileListRow::directoryGroup;
  }
  bool shouldSelectItem(const Item& item) override {
    return item.isInspectorItem(Type::treeEntry) || item.file();
  }
  // Each call adds an entry, so the length of this list tells a test how many times the view
  // reported a change.
  void selectionDidChange(const std::vector<Item>& selected) override { selections.push_back(selected); }

  std::vector<std::shared_ptr<CIItem>> top;
  std::shared_ptr<FakeGroup> group;
  // Changed-file rows after the group, or under it, each named by an
  // object of its own.
  bool filesUnderGroup = false;
  std::vector<DeltaLite> files;
  // Runs parallel to files: entry i is the object that identifies the row of file i. Both vectors
  // have to be filled and cleared together, because child() indexes them with the same number.
  std::vector<std::shared_ptr<FakeGroup>> fileRows;
  // File rows are drawn by the source instead of a label each.
  bool drawsFiles = false;
  static constexpr int kDrawnHeight = 22;
  static constexpr QColor kFileColour{200, 30, 40};
  std::vector<int> heights;
  int made = 0;
  std::vector<std::vector<Item>> selections;
};

// Holds the outline under test and the source that feeds it. The source is a member of the fixture
// while the outline belongs to a window, so the two are separated explicitly in TearDown.
class CommitInspectorOutlineTest : public CommitInspectorTest {
 protected:
  // Card, subject and divider of `sha`, then its tree; shown in a window
  // of the document.
  void open(const QString& sha, bool withGroup = false) {
    window = attachWindow();
    auto* layout = new QVBoxLayout(window);
    outline = new CommitInspectorOutlineView(window);
    layout->addWidget(outline);
    for (const Type type : {Type::card, Type::subject, Type::divider})
      source.top.push_back(std::make_shared<CIItem>(type, changeset(sha)));
    // The tree header comes last among the top items, which puts card, subject, divider and header
    // in rows 0 to 3 while nothing is expanded.
    header = std::make_shared<CITreeItem>(
        std::make_shared<TreeCache>(document->repositoryController()->repository()), changeset(sha));
    source.top.push_back(header);
    // The group has to exist before the source is connected, since the view asks for the root's
    // children from then on.
    if (withGroup) source.group = std::make_shared<FakeGroup>();
    outline->setDataSource(&source);
    window->resize(360, 700);
    window->show();
  }
  void TearDown() override {
    // The view is detached while the source is still alive, so it asks no more questions of it
    // during the rest of the teardown. The pointer is null when a test ended before open() made
    // the outline.
    if (outline) outline->setDataSource(nullptr);
    EXPECT_TRUE(
        pumpMainUntil([] { return CommitInspectorTreeEntryCell::iconQueue().operationCount() == 0; }));
    CommitInspectorTest::TearDown();
  }
  int rowOf(const std::shared_ptr<CIItem>& item) const { return outline->rowForItem(Item(item)); }

  RepositoryWindow* window = nullptr;
  CommitInspectorOutlineView* outline = nullptr;
  FakeSource source;
  std::shared_ptr<CITreeItem> header;
};

}  // namespace

TEST_F(CommitInspectorOutlineTest, TrianglesMoveRightByLevelAndGroupRowsHaveNone) {
  open(many, true);
  outline->expandItem(Item(header), false);
  // Entry 4 is the folder src, after the four text files.
  const std::shared_ptr<CIItem> src = header->children()[4];
  outline->expandItem(Item(src), false);
  const std::shared_ptr<CIItem> part0 = src->children()[0];
  outline->expandItem(Item(part0), false);
  // Row numbers are read only after all the expansions, because opening a folder pushes down the
  // rows below it. Here the header is row 3, src row 8, part0 row 9 and its first file row 10.
  const int subjectRow = rowOf(source.top[1]);
  const int headerRow = rowOf(header);
  struct Case {
    const char* name;
    int row;
    int level;
    double dy;
  };
  const std::vector<Case> cases = {
      {"subject, level 0, lower by 3.5", subjectRow, 0, 3.5},
      {"tree header, level 0, higher by 1", headerRow, 0, -1},
      {"folder at level 1", rowOf(src), 1, 0},
      {"folder at level 2", rowOf(part0), 2, 0},
      {"file at level 3", rowOf(part0->children()[0]), 3, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_GE(c.row, 0);
    EXPECT_EQ(outline->levelForRow(c.row), c.level);
    const QRectF frame = outline->disclosureFrame(c.row);
    const QRect rowRect = outline->rectOfRow(c.row);
    EXPECT_DOUBLE_EQ(frame.x(), CommitInspectorOutlineView::kLevelIndentation * c.level);
    EXPECT_DOUBLE_EQ(frame.y(), rowRect.y() + c.dy);
    EXPECT_DOUBLE_EQ(frame.width(), CommitInspectorOutlineView::kDisclosureWidth);
  }
  // No files were given, so the group is the last row.
  const int groupRow = outline->numberOfRows() - 1;
  EXPECT_TRUE(outline->itemAtRow(groupRow).fileListRow().has_value());
  EXPECT_TRUE(outline->disclosureFrame(groupRow).isEmpty());

  // Clicking a triangle opens and closes its row.
  const int folderRow = rowOf(src);
  // The same point serves for both clicks: closing src removes rows below it and leaves its own
  // row in place.
  const QPoint triangle = outline->disclosureFrame(folderRow).center().toPoint();
  QTest::mouseClick(outline->viewport(), Qt::LeftButton, {}, triangle);
  EXPECT_FALSE(outline->isItemExpanded(Item(src)));
  QTest::mouseClick(outline->viewport(), Qt::LeftButton, {}, triangle);
  EXPECT_TRUE(outline->isItemExpanded(Item(src)));
}

TEST_F(CommitInspectorOutlineTest, RowsTheSourceDrawsHaveNoCellTakeItsHeightAndAreDrawnInTheirRects) {
  source.drawsFiles = true;
  // Two files are added now and a third before the reload at the end. Room for three keeps that
  // later push_back from moving the deltas that existing items point to.
  source.files.reserve(3);  // the rows point into it
  for (const char* path : {"a.txt", "b/c.txt"}) {
    source.files.push_back(DeltaLite(std::nullopt, File::withPath(S(path)), DeltaType::added));
    source.fileRows.push_back(std::make_shared<FakeGroup>());
  }
  open(many);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
  // The four top items made by open() stay collapsed, so their number is the row of the first
  // file.
  const int firstFile = int(source.top.size());
  ASSERT_EQ(outline->numberOfRows(), firstFile + 2);
  for (int row = firstFile; row < firstFile + 2; ++row) {
    SCOPED_TRACE(row);
    const Item item = outline->itemAtRow(row);
    ASSERT_NE(item.file(), nullptr);
    EXPECT_EQ(outline->rowForItem(item), row);
    EXPECT_EQ(outline->cellAtRow(row), nullptr);
    EXPECT_EQ(outline->rectOfRow(row).height(), FakeSource::kDrawnHeight);
    outline->expandItem(item, true);
    EXPECT_FALSE(outline->isItemExpanded(item)) << "a row that cannot open stays closed";
    EXPECT_EQ(outline->outlineModel()->data(outline->outlineModel()->indexOf(item), Qt::AccessibleTextRole),
              QVariant(item.file()->displayPath()))
        << "assistive technology reads a drawn row's text";
  }
  EXPECT_FALSE(
      outline->outlineModel()->data(outline->outlineModel()->index(0, 0), Qt::AccessibleTextRole).isValid())
      << "a cell speaks for itself";

  // The source draws over the row's highlight.
  outline->selectRows({firstFile + 1}, false);
  // Five pixels in from the left lies in the half the source paints; five from the right lies in
  // the half it leaves alone, where only the view's own highlight can show.
  const QRect second = outline->rectOfRow(firstFile + 1);
  const QImage picture = outline->viewport()->grab().toImage();
  // Whether the window system gave the outline focus can vary between runs, and the highlight
  // colour depends on it, so the expected colour group is taken from the actual state.
  const QPalette::ColorGroup group = outline->hasFocus() ? QPalette::Active : QPalette::Inactive;
  EXPECT_EQ(picture.pixelColor(second.left() + 5, second.center().y()), FakeSource::kFileColour);
  EXPECT_EQ(picture.pixelColor(second.right() - 5, second.center().y()),
            outline->palette().color(group, QPalette::Highlight));
  const QRect first = outline->rectOfRow(firstFile);
  EXPECT_EQ(picture.pixelColor(first.left() + 5, first.center().y()), FakeSource::kFileColour);
  EXPECT_NE(picture.pixelColor(first.right() - 5, first.center().y()),
            outline->palette().color(group, QPalette::Highlight));

  // Neighbouring rows are one range, whatever order they are given in; the
  // last one given is the current row.
  outline->selectRows({firstFile + 1, firstFile}, false);
  EXPECT_EQ(outline->selectedRows(), (QList<int>{firstFile, firstFile + 1}));
  EXPECT_EQ(outline->selectionModel()->selection().size(), 1);
  EXPECT_EQ(outline->currentIndex(), outline->outlineModel()->indexOf(outline->itemAtRow(firstFile)));

  // Rows follow a reload.
  source.files.push_back(DeltaLite(std::nullopt, File::withPath(S("d.txt")), DeltaType::added));
  source.fileRows.push_back(std::make_shared<FakeGroup>());
  outline->reloadData();
  EXPECT_EQ(outline->numberOfRows(), firstFile + 3);
  // The item is built anew from the same row object and delta, and still finds its row: lookup
  // goes by what an item refers to, not by the instance the view was handed.
  EXPECT_EQ(outline->rowForItem(Item(source.fileRows.back(), Item::FileListRow::file, &source.files.back())),
            firstFile + 2);
}

TEST_F(CommitInspectorOutlineTest, ReloadingAnItemReplacesOnlyItsRowsAndLeavesTheOthersAsTheyWere) {
  source.drawsFiles = true;
  source.filesUnderGroup = true;
  // New row objects are made even for a path that was listed before, so b.txt in the first round
  // is a new item to the view and not the old one kept.
  const auto setFiles = [&](const std::vector<const char*>& paths) {
    source.files.clear();
    source.fileRows.clear();
    source.files.reserve(paths.size());  // the rows point into it
    for (const char* path : paths) {
      source.files.push_back(DeltaLite(std::nullopt, File::withPath(S(path)), DeltaType::added));
      source.fileRows.push_back(std::make_shared<FakeGroup>());
    }
  };
  setFiles({"a.txt", "b.txt", "c.txt"});
  open(many, true);
  // Qt's model tester watches the signals and indexes of the model from here on, and its fatal
  // mode aborts the run as soon as a row insertion or removal is inconsistent.
  QAbstractItemModelTester tester(outline->outlineModel(),
                                  QAbstractItemModelTester::FailureReportingMode::Fatal);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
  // An equal item made outside the source. It remains valid through the loop because the group
  // object itself is never replaced, only the files beneath it.
  const Item group(source.group, Item::FileListRow::directoryGroup, nullptr);
  outline->expandItem(Item(header), false);
  outline->expandItem(group, false);
  ASSERT_TRUE(outline->isItemExpanded(group));
  // The first entry of the tree, a.txt. It lies above the group, so its row number does not change
  // when the group's rows do.
  const int entry = rowOf(header) + 1;
  outline->selectRows({entry}, false);
  QWidget* card = outline->cellAtRow(0);
  ASSERT_NE(card, nullptr);
  const auto groupRows = [&] {
    QStringList paths;
    for (int row = outline->rowForItem(group) + 1; row < outline->numberOfRows(); ++row)
      if (const LiteDelta* file = outline->itemAtRow(row).file()) paths << file->displayPath();
    return paths;
  };
  ASSERT_EQ(groupRows(), (QStringList{S("a.txt"), S("b.txt"), S("c.txt")}));

  // The rounds build on each other: three files shrink to one, then to none, then grow to two.
  // This covers removing rows, an open group left empty, and inserting into it.
  for (const auto& [name, paths, expected] :
       std::vector<std::tuple<const char*, std::vector<const char*>, QStringList>>{
           {"fewer", {"b.txt"}, {S("b.txt")}},
           {"none", {}, {}},
           {"more", {"d.txt", "e.txt"}, {S("d.txt"), S("e.txt")}}}) {
    SCOPED_TRACE(name);
    // Items handed out earlier still point at the deltas cleared here. Nothing may read the
    // outline's file rows until reloadItem() has fetched new ones.
    setFiles(paths);
    const size_t selections = source.selections.size();
    outline->reloadItem(group);
    EXPECT_EQ(groupRows(), expected);
    EXPECT_EQ(outline->cellAtRow(0), card) << "the other rows keep their cells";
    EXPECT_TRUE(outline->isItemExpanded(Item(header)));
    EXPECT_EQ(outline->selectedRows(), QList<int>{entry});
    EXPECT_EQ(source.selections.size(), selections) << "the selection of other rows did not change";
    // Rows that were just inserted have to be measured as well, not merely present in the model.
    for (int row = outline->rowForItem(group) + 1; row < outline->numberOfRows(); ++row)
      EXPECT_EQ(outline->rectOfRow(row).height(), FakeSource::kDrawnHeight);
  }
}

TEST_F(CommitInspectorOutlineTest, ARowTakesTheNewHeightOfItsCell) {
  open(many);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
  QWidget* divider = outline->cellAtRow(rowOf(source.top[2]));
  ASSERT_NE(divider, nullptr);
  const int before = outline->rectOfRow(rowOf(source.top[2])).height();
  // As a card grows once its references arrive, after its row was measured.
  divider->setFixedHeight(before + 30);
  EXPECT_TRUE(pumpMainUntil([&] { return outline->rectOfRow(rowOf(source.top[2])).height() == before + 30; }))
      << outline->rectOfRow(rowOf(source.top[2])).height();
}

TEST_F(CommitInspectorOutlineTest, TheIntrinsicHeightIsTheSumOfAllRows) {
  // Set before open(), which makes the first four cells: 20 + 60 + 20 + 17 gives the 117 expected
  // below.
  source.heights = {20, 60, 20, 17};
  open(many);
  ASSERT_EQ(outline->numberOfRows(), 4);
  EXPECT_EQ(outline->intrinsicContentHeight(), 117);
  CommitInspectorContentView content;
  content.setOutlineView(outline);
  content.resize(300, 40);
  // The fitting size keeps the width of 300 the view was given but takes its height from the rows,
  // although the view is only 40 high.
  EXPECT_EQ(content.fittingSize(), QSize(300, 117));
  outline->expandItem(Item(header), false);
  // Opening the header makes five more cells. The counter stands at 4, so they receive 20, 60, 20,
  // 17 and 20 again, which adds 137 for a total of 254.
  EXPECT_EQ(outline->intrinsicContentHeight(), 117 + 20 + 60 + 20 + 17 + 20);
}

TEST_F(CommitInspectorOutlineTest, ShiftDownStartsAtTheFirstSelectableRowAndOnlyChangesReachTheSource) {
  open(many);
  outline->expandItem(Item(header), false);
  outline->setFocus();
  // Nothing is selected yet. The key press is expected to take the first row that can be selected,
  // here a.txt below the header, as the anchor and to extend the selection by one row.
  QTest::keyClick(outline, Qt::Key_Down, Qt::ShiftModifier);
  const int first = rowOf(header->children()[0]);
  EXPECT_EQ(outline->selectedRows(), (QList<int>{first, first + 1}));
  ASSERT_FALSE(source.selections.empty());
  EXPECT_EQ(source.selections.back().size(), 2u);

  // Rows of the card, the subject and the header cannot be selected.
  outline->selectRows({0, 1, rowOf(header)}, false);
  EXPECT_TRUE(outline->selectedRows().isEmpty());
  outline->selectRows({first}, false);
  // Read after the selection was made, so the repeated call and the click that follow are measured
  // from the same starting count.
  const size_t told = source.selections.size();
  outline->selectRows({first}, false);
  EXPECT_EQ(source.selections.size(), told) << "the same selection again is no change";
  QTest::mouseClick(outline->viewport(), Qt::LeftButton, {}, outline->rectOfRow(first + 2).center());
  EXPECT_EQ(outline->selectedRows(), QList<int>{first + 2});
  // The click moves the selection from one row to another, and this has to arrive as a single
  // change, with no separate report of an empty selection in between.
  EXPECT_EQ(source.selections.size(), told + 1);
}

TEST_F(CommitInspectorOutlineTest, CellsShowTheirItemsAndTreeEntriesTheirDepthAndIcon) {
  open(longCommit);
  outline->expandItem(Item(source.top[1]), false);
  struct Case {
    const char* name;
    std::optional<Changeset> changeset;
    QString subject;
    QString body;
  };
  // The expected body is cut from the message itself: blank lines at both ends are trimmed, then
  // the subject and the gap after it are dropped by starting at the first paragraph.
  QString longBody = longMessage().trimmed();
  longBody = longBody.mid(longBody.indexOf(S("First paragraph.")));
  const std::vector<Case> cases = {
      {"a long message", changeset(longCommit), S("A subject that goes on and on about what changed"),
       longBody},
      {"a one-line message", changeset(root), S("Root"), QString()},
      {"the working copy", Changeset::localCombined(document->repositoryController()->repository()),
       QString(), QString()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const Type type : {Type::subject, Type::body}) {
      // Made without a parent, so the test owns the cell and deletes it at the end of the round.
      // It stands alone, outside any outline.
      CommitInspectorCell* cell = CommitInspectorCell::make(type, nullptr);
      cell->setItem(std::make_shared<CIItem>(type, c.changeset));
      cell->updateCell();
      EXPECT_EQ(cell->objectName(), CIItem::rawValue(type));
      EXPECT_EQ(cell->textField()->text(), type == Type::subject ? c.subject : c.body);
      delete cell;
    }
  }

  outline->collapseItem(Item(source.top[1]));
  outline->expandItem(Item(header), false);
  const std::shared_ptr<CIItem> c = header->children()[2];
  auto* cell = dynamic_cast<CommitInspectorTreeEntryCell*>(outline->cellAtRow(rowOf(c)));
  ASSERT_NE(cell, nullptr);
  EXPECT_EQ(cell->textField()->text(), S("c.txt"));
  // The left inset is 15 plus 10 for each level, so an entry at level 1 starts at 25.
  EXPECT_EQ(cell->stackView()->contentsMargins(), QMargins(25, 1, 0, 1)) << "level 1, below the header";
  // The icon is loaded on the queue that TearDown drains, so the image is looked at only once the
  // cell reports that loading is over.
  ASSERT_TRUE(pumpMainUntil([&] { return !cell->isLoadingIcon(); }));
  EXPECT_EQ(cell->imageView()->property("iconName").toString(), S("text-plain"));
  EXPECT_FALSE(cell->imageView()->pixmap().isNull());
  // Reused for another entry: no icon until its own arrives.
  cell->setItem(header->children()[0]);
  cell->updateCell();
  // Checked before any events are pumped. Keeping the earlier pixmap would show the icon of c.txt
  // beside the name a.txt until the new one came in.
  EXPECT_TRUE(cell->imageView()->pixmap().isNull());
  EXPECT_EQ(cell->textField()->text(), S("a.txt"));
  EXPECT_TRUE(pumpMainUntil([&] { return !cell->isLoadingIcon(); }));
  EXPECT_FALSE(cell->imageView()->pixmap().isNull());
}

TEST_F(CommitInspectorOutlineTest, EntriesAreIndentedFifteenPointsAndTenMorePerLevel) {
  open(many);
  outline->expandItem(Item(header), false);
  const std::shared_ptr<CIItem> src = header->children()[4];
  // Passing true opens the folders below as well, so the files under part0 get rows and cells
  // without being expanded one by one.
  outline->expandItem(Item(src), true);
  // One item from each of the levels 1, 2 and 3: 15 + 10 is 25, then 35, then 45.
  for (const auto& [item, inset] : std::vector<std::pair<std::shared_ptr<CIItem>, int>>{
           {src, 25}, {src->children()[0], 35}, {src->children()[0]->children()[0], 45}}) {
    auto* cell = dynamic_cast<CommitInspectorTreeEntryCell*>(outline->cellAtRow(rowOf(item)));
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->stackView()->contentsMargins(), QMargins(inset, 1, 0, 1));
  }
  // Files missing from the working copy take their icon from their name.
  EXPECT_EQ(FileIconImage::iconNames(repo.filePath(S("gone/notes.txt")), {}).first(), S("text-plain"));
}

TEST_F(CommitInspectorOutlineTest, CardsAreSidesOnlyWhileTwoChangesetsAreCompared) {
  open(many);
  auto* card = dynamic_cast<CommitInspectorCardCell*>(outline->cellAtRow(0));
  ASSERT_NE(card, nullptr);
  // The card's cell exists as soon as the row does, but its summary view is added later, so the
  // test waits before using it.
  ASSERT_TRUE(pumpMainUntil([&] { return card->summaryView() != nullptr; }))
      << "installed once the window has its document";
  EXPECT_EQ(card->model()->changeset(), changeset(many));
  EXPECT_EQ(card->model()->repositoryController(), document->repositoryController());
  using RefType = CommitInspectorSummaryViewModel::RefType;
  struct Case {
    const char* name;
    std::vector<Changeset> selection;
    RefType expected;
  };
  // The card always shows the same commit; only the selection around it changes. Its place among
  // two selected changesets decides between a and b, and a commit that is not one of the two stays
  // normal.
  const std::vector<Case> cases = {
      {"one commit", {changeset(many)}, RefType::normal},
      {"first of two", {changeset(many), changeset(root)}, RefType::a},
      {"second of two", {changeset(root), changeset(many)}, RefType::b},
      {"neither of two", {changeset(root), changeset(merge)}, RefType::normal},
  };
  CommitInspectorSummaryView* installed = card->summaryView();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    document->setSelectedChangesets(c.selection);
    // The selection is read again when the cell is updated, so each round asks for an update
    // before looking at the model.
    card->updateCell();
    EXPECT_EQ(card->model()->refType(), c.expected);
    EXPECT_EQ(card->summaryView(), installed) << "the card is installed once";
  }
}

// A right click acts on the selected files when it hits one of them, else on
// the clicked file alone; each file by its new path, else its old one, and
// rows that are no changed file are left out.
TEST_F(CommitInspectorOutlineTest, ARightClickActsOnTheClickedFileOrTheSelectedOnes) {
  // Wraps a path as one side of a delta. A delta takes the old side first and the new side second,
  // so the deleted file has no second one.
  const auto side = [](const char* path) { return std::optional<File>(File::withPath(S(path))); };
  source.files = {DeltaLite(side("a.txt"), side("a.txt"), DeltaType::modified),
                  DeltaLite(side("old.txt"), side("new.txt"), DeltaType::renamed),
                  DeltaLite(side("gone.txt"), std::nullopt, DeltaType::deleted)};
  // One identifying object per file is needed before open(), because the source looks up both
  // vectors with the same index.
  for (std::size_t i = 0; i < source.files.size(); ++i)
    source.fileRows.push_back(std::make_shared<FakeGroup>());
  open(many);
  // There is no group and the files come last at the root, so the three last rows are theirs.
  const int first = outline->numberOfRows() - 3;
  ASSERT_NE(outline->itemAtRow(first).file(), nullptr);
  struct Case {
    const char* name;
    QList<int> selected;
    int clicked;
    QStringList paths;
  };
  // In the second case the rows are given in reverse, yet the paths are expected in row order. In
  // the third, a click on the card in row 0 yields nothing, even though a file is selected at the
  // time.
  const std::vector<Case> cases = {
      {"an unselected file beside a selection", {first, first + 2}, first + 1, {S("new.txt")}},
      {"one of the selected files", {first + 2, first}, first + 2, {S("a.txt"), S("gone.txt")}},
      {"a row that is no file", {first}, 0, {}},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    outline->selectRows(test.selected, false);
    EXPECT_EQ(outline->fileContextMenuPaths(test.clicked), test.paths);
  }
}
