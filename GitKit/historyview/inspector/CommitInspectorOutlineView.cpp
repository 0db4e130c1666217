/*
 * Shows the outline model as a tree whose visible rows are also numbered from the top. The data
 * source decides for each row whether it is drawn or gets a cell widget, which installCells()
 * makes once its parent is open. Row numbers come from a cached list that rows() builds on demand
 * and forgetRows() drops whenever rows or their expansion change, because the cached indexes point
 * into the model's nodes. Selection, keyboard steps and the context menu all work on these row
 * numbers, and changes of the selection go on to the data source.
 */
#include "GitKit/historyview/inspector/CommitInspectorOutlineView.h"

#include "GitCore/diff/LiteDelta.h"
#include "GitKit/difftext/FileContextMenuProvider.h"
#include "GitKit/historyview/filelist/FileRowView.h"
#include "GitKit/historyview/inspector/CommitInspectorOutlineDataSource.h"
#include "GitKit/historyview/inspector/CommitInspectorOutlineModel.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QStyledItemDelegate>

#include <algorithm>
#include <array>
#include <functional>
#include <memory>

namespace vantry {

// Draws a row's background and highlight, the "row view": only selectable
// rows are highlighted and the others draw no background at all. The cell
// widget on top does the rest, its height is the row's; a row without a
// cell is drawn by the data source.
class CommitInspectorOutlineView::RowDelegate : public QStyledItemDelegate {
 public:
  explicit RowDelegate(CommitInspectorOutlineView* view) : QStyledItemDelegate(view), m_view(view) {}

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    if ((index.flags() & Qt::ItemIsSelectable) && (option.state & QStyle::State_Selected)) {
      // The highlight takes the inactive colour while the keyboard focus is elsewhere.
      const QPalette::ColorGroup group = m_view->hasFocus() ? QPalette::Active : QPalette::Inactive;
      painter->fillRect(option.rect, option.palette.color(group, QPalette::Highlight));
    }
    if (CommitInspectorOutlineDataSource* source = m_view->dataSource())
      source->drawItem(m_view->outlineModel()->item(index), painter, option);
  }

  QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const override {
    const int width = m_view->viewport()->width();
    // Drawn rows first: looking a cell up costs more than asking.
    if (const std::optional<int> drawn = m_view->heightOfDrawnRow(index)) return QSize(width, *drawn);
    const QWidget* cell = m_view->indexWidget(index);
    if (!cell) return QSize(0, kEmptyRowHeight);
    const int wanted = cell->hasHeightForWidth() ? cell->heightForWidth(width) : cell->sizeHint().height();
    // The cell's own limits win over the height it wants, and no row is lower than 1: a wanted 50
    // under a maximum of 40 gives 40, a wanted 0 without a minimum gives 1.
    return QSize(width, std::clamp(wanted, std::max(cell->minimumHeight(), 1), cell->maximumHeight()));
  }

 private:
  // The height of a row before its cell is installed.
  static constexpr int kEmptyRowHeight = 17;
  CommitInspectorOutlineView* m_view;
};

CommitInspectorOutlineView::CommitInspectorOutlineView(QWidget* parent)
    : QTreeView(parent), m_model(new CommitInspectorOutlineModel(this)) {
  // Comes before the connections below: setModel() creates the selection model that the last of
  // them listens to.
  setModel(m_model);
  setItemDelegate(new RowDelegate(this));
  setHeaderHidden(true);
  // Leaves no room for the tree's own branch column, so drawRow() places the triangle itself.
  setIndentation(0);
  setRootIsDecorated(false);
  setUniformRowHeights(false);
  // With the mouse a row opens by its triangle, see mousePressEvent().
  setExpandsOnDoubleClick(false);
  setSelectionBehavior(SelectRows);
  setSelectionMode(ExtendedSelection);
  setVerticalScrollMode(ScrollPerPixel);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setFrameShape(QFrame::NoFrame);
  header()->setStretchLastSection(true);
  // installCells() passes over the children of closed rows, so they get their cells here, when the
  // row opens.
  connect(this, &QTreeView::expanded, this, [this](const QModelIndex& index) {
    forgetRows();
    installCells(index);
  });
  connect(this, &QTreeView::collapsed, this, &CommitInspectorOutlineView::forgetRows);
  // Dropped before the reset because the cached indexes point at nodes about to be freed, and
  // again after it in case the list was built in between.
  connect(m_model, &QAbstractItemModel::modelAboutToBeReset, this, &CommitInspectorOutlineView::forgetRows);
  connect(m_model, &QAbstractItemModel::modelReset, this, &CommitInspectorOutlineView::forgetRows);
  connect(m_model, &QAbstractItemModel::layoutChanged, this, &CommitInspectorOutlineView::forgetRows);
  connect(m_model, &QAbstractItemModel::rowsInserted, this, &CommitInspectorOutlineView::forgetRows);
  connect(m_model, &QAbstractItemModel::rowsRemoved, this, &CommitInspectorOutlineView::forgetRows);
  connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { notifySelection(); });
}

// The model is a child object and is destroyed only after this body, by the base class. Taking its
// data source away first keeps late look-ups in the model from reaching it.
CommitInspectorOutlineView::~CommitInspectorOutlineView() { m_model->setDataSource(nullptr); }

void CommitInspectorOutlineView::setDataSource(CommitInspectorOutlineDataSource* dataSource) {
  m_dataSource = dataSource;
  m_model->setDataSource(dataSource);
  installCells({});
}

void CommitInspectorOutlineView::reloadData() {
  // Expansion is remembered by object: the rows that are the same objects
  // after the reload open again, from the top down.
  std::vector<std::weak_ptr<const void>> expanded;
  // Notes a parent before its children and does not look inside closed rows, so an open row
  // beneath a closed one is not remembered.
  std::function<void(const QModelIndex&)> collect = [&](const QModelIndex& parent) {
    for (int row = 0; row < m_model->rowCount(parent); ++row) {
      const QModelIndex index = m_model->index(row, 0, parent);
      if (!isExpanded(index)) continue;
      const CommitInspectorOutlineItem item = m_model->item(index);
      if (item.inspectorItem())
        expanded.emplace_back(std::shared_ptr<const void>(item.inspectorItem()));
      else
        expanded.emplace_back(item.fileListObject());
      collect(index);
    }
  };
  collect({});
  m_model->reload();
  installCells({});
  // The pointers are weak, so an object that the reload let go of is skipped instead of being kept
  // alive by this list.
  for (const std::weak_ptr<const void>& weak : expanded) {
    const std::shared_ptr<const void> object = weak.lock();
    if (!object) continue;
    // The look-up goes by identity, so the file list arguments only fill the constructor.
    const QModelIndex index = m_model->indexOf(
        CommitInspectorOutlineItem(object, CommitInspectorOutlineItem::FileListRow::file, nullptr));
    // A row is known only once its parent's children were asked for, which is why the order from
    // the top down matters. A row that is gone, or whose parent did not open again, is left out.
    if (!index.isValid()) continue;
    expand(index);
    m_model->rowCount(index);  // makes the children known to the look-ups that follow
  }
}

void CommitInspectorOutlineView::reloadItem(const CommitInspectorOutlineItem& item) {
  if (item.isRoot()) return reloadData();
  // Holds updateEditorGeometries() back during the swap. It is cleared before the new cells go in,
  // so that they are placed as usual.
  m_isReloadingItem = true;
  m_model->reloadChildren(item);
  m_isReloadingItem = false;
  const QModelIndex index = indexOfItem(item);
  // The new rows have no cells yet. Under a closed row they wait for the expanded signal.
  if (index.isValid() && isExpanded(index)) installCells(index);
}

QModelIndex CommitInspectorOutlineView::indexOfItem(const CommitInspectorOutlineItem& item) const {
  return m_model->indexOf(item);
}

void CommitInspectorOutlineView::expandItem(const CommitInspectorOutlineItem& item, bool expandChildren) {
  const QModelIndex index = indexOfItem(item);
  // A row that cannot open stays closed, and its children are not looked
  // at: the thousands of files of a list are no work here.
  if (!index.isValid() || !m_model->hasChildren(index)) return;
  expandIndex(index, expandChildren);
}

// Each expand() of a closed row sends the expanded signal, which installs the cells of that level
// before the walk goes deeper. A row that was already open sends nothing, but its children are
// still visited.
void CommitInspectorOutlineView::expandIndex(const QModelIndex& index, bool expandChildren) {
  expand(index);
  if (!expandChildren) return;
  for (int row = 0; row < m_model->rowCount(index); ++row)
    if (const QModelIndex child = m_model->index(row, 0, index); m_model->hasChildren(child))
      expandIndex(child, true);
}

void CommitInspectorOutlineView::collapseItem(const CommitInspectorOutlineItem& item) {
  const QModelIndex index = indexOfItem(item);
  if (index.isValid()) collapse(index);
}

bool CommitInspectorOutlineView::isItemExpanded(const CommitInspectorOutlineItem& item) const {
  const QModelIndex index = indexOfItem(item);
  return index.isValid() && isExpanded(index);
}

// A value marks the row as drawn, none marks it as a row with a cell. sizeHint() and
// installCells() both go by this answer, so a drawn row is never given a cell here.
std::optional<int> CommitInspectorOutlineView::heightOfDrawnRow(const QModelIndex& index) const {
  return m_dataSource ? m_dataSource->heightOfDrawnItem(m_model->item(index)) : std::nullopt;
}

// Goes through the open rows under `parent`, the top rows for an invalid index. It can be run
// again at any time, since a row that has its cell keeps it.
void CommitInspectorOutlineView::installCells(const QModelIndex& parent) {
  if (!m_dataSource) return;
  for (int row = 0; row < m_model->rowCount(parent); ++row) {
    const QModelIndex index = m_model->index(row, 0, parent);
    if (!heightOfDrawnRow(index) && !indexWidget(index)) {
      // A null cell leaves the row without a widget, and sizeHint() then falls back to
      // kEmptyRowHeight. A cell that is set belongs to the view from here on.
      if (QWidget* cell = m_dataSource->viewForItem(m_model->item(index), viewport()))
        setIndexWidget(index, cell);
    }
    // Rows that cannot open are most rows: they are not asked whether they are open.
    if (m_model->hasChildren(index) && isExpanded(index)) installCells(index);
  }
  // Rows measured before their cells arrived have the placeholder height and need a new layout.
  // The delayed form folds the calls of the nested levels into one.
  scheduleDelayedItemsLayout();
}

// The two go together: rowForItem() trusts the map whenever the list exists, and rows() fills the
// map only when it builds the list.
void CommitInspectorOutlineView::forgetRows() {
  m_rows.reset();
  m_rowOfIdentity.clear();
}

const std::vector<QModelIndex>& CommitInspectorOutlineView::rows() const {
  if (!m_rows) {
    m_rows.emplace();
    appendRows({});
    // Runs from the bottom up so that the topmost row is written last and wins: for one identity
    // at rows 2 and 5, 5 is stored first and then replaced by 2.
    for (int row = int(m_rows->size()) - 1; row >= 0; --row)
      m_rowOfIdentity[m_model->item((*m_rows)[size_t(row)]).identity()] = row;
  }
  // The reference holds only until forgetRows(), so callers should not keep it across a change of
  // expansion or a reload.
  return *m_rows;
}

void CommitInspectorOutlineView::appendRows(const QModelIndex& parent) const {
  for (int row = 0; row < m_model->rowCount(parent); ++row) {
    const QModelIndex index = m_model->index(row, 0, parent);
    m_rows->push_back(index);
    // Children go in right after their parent and before its next sibling, which is the order on
    // screen.
    if (isExpanded(index) && m_model->hasChildren(index)) appendRows(index);
  }
}

// Any row outside the list, -1 included, gives an invalid index, so callers can pass on what
// rowForItem() returned without a check of their own.
QModelIndex CommitInspectorOutlineView::indexOfRow(int row) const {
  const std::vector<QModelIndex>& all = rows();
  return row >= 0 && size_t(row) < all.size() ? all[size_t(row)] : QModelIndex();
}

int CommitInspectorOutlineView::numberOfRows() const { return int(rows().size()); }

CommitInspectorOutlineItem CommitInspectorOutlineView::itemAtRow(int row) const {
  const QModelIndex index = indexOfRow(row);
  return index.isValid() ? m_model->item(index) : CommitInspectorOutlineItem();
}

int CommitInspectorOutlineView::rowForItem(const CommitInspectorOutlineItem& item) const {
  // Called for its side effect: it fills the map after a change. An item under a closed row is not
  // in it and gives -1.
  rows();
  const auto found = m_rowOfIdentity.find(item.identity());
  return found == m_rowOfIdentity.end() ? -1 : found->second;
}

int CommitInspectorOutlineView::levelForRow(int row) const {
  int level = 0;
  // Counts the parents, so a top row is at level 0. A row that does not exist gives 0 as well.
  for (QModelIndex index = indexOfRow(row).parent(); index.isValid(); index = index.parent()) ++level;
  return level;
}

QWidget* CommitInspectorOutlineView::cellAtRow(int row) const { return indexWidget(indexOfRow(row)); }

QRect CommitInspectorOutlineView::rectOfRow(int row) const { return visualRect(indexOfRow(row)); }

QRectF CommitInspectorOutlineView::disclosureFrame(int row) const { return disclosureFrame(indexOfRow(row)); }

QRectF CommitInspectorOutlineView::disclosureFrame(const QModelIndex& index) const {
  if (!index.isValid()) return {};
  const CommitInspectorOutlineItem item = m_model->item(index);
  // The empty frame keeps drawRow() from painting a triangle and mousePressEvent() from taking a
  // click on one.
  if (m_dataSource && m_dataSource->isGroupItem(item)) return {};
  int level = 0;
  for (QModelIndex parent = index.parent(); parent.isValid(); parent = parent.parent()) ++level;
  const QRect rowRect = visualRect(index);
  QRectF frame(0, rowRect.top(), kDisclosureWidth, rowRect.height());
  // For a row at level 2 with its top at 100 and a height of 24, the frame runs from x 20 to 32
  // and from y 100 to 124. A subject row's frame then moves down to 103.5.
  frame.translate(kLevelIndentation * level, 0);
  if (item.isInspectorItem(CIItem::CIItemType::treeHeader)) frame.translate(0, -1);
  if (item.isInspectorItem(CIItem::CIItemType::subject)) frame.translate(0, 3.5);
  return frame;
}

int CommitInspectorOutlineView::intrinsicContentHeight() const {
  int height = 0;
  // Measures through the delegate's sizeHint() instead of reading positions, so rows scrolled out
  // of sight count and a pending layout does not matter.
  for (const QModelIndex& index : rows()) height += indexRowSizeHint(index);
  return height;
}

QList<int> CommitInspectorOutlineView::selectedRows() const {
  QList<int> selected;
  const std::vector<QModelIndex>& all = rows();
  // Goes through the visible rows, so the result is in ascending order and leaves out selected
  // rows hidden under a closed parent.
  for (size_t row = 0; row < all.size(); ++row)
    if (selectionModel()->isSelected(all[row])) selected.append(int(row));
  return selected;
}

void CommitInspectorOutlineView::selectRows(const QList<int>& rows, bool extend) {
  const auto selectable = [this](int row) {
    const QModelIndex index = indexOfRow(row);
    return index.isValid() && (index.flags() & Qt::ItemIsSelectable) ? index : QModelIndex();
  };
  // Neighbouring rows of one parent go in as one range: a selection of
  // thousands of single rows makes every later look-up slow.
  QList<int> sorted = rows;
  // Sorts a copy, because the order given still decides the current row at the end. The ranges
  // below need ascending rows without duplicates.
  std::sort(sorted.begin(), sorted.end());
  sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
  QItemSelection selection;
  QModelIndex first;
  QModelIndex previous;
  // Rows 4, 5, 6 and 9 under one parent become the ranges 4 to 6 and 9 to 9. If 5 cannot be
  // selected, its invalid index ends the run and 4 and 6 go in separately. Being neighbours is
  // judged by the row within the parent, so two siblings still join when the first is open and its
  // children lie between them on screen.
  for (const int row : sorted) {
    const QModelIndex index = selectable(row);
    if (index.isValid() && previous.isValid() && index.parent() == previous.parent() &&
        index.row() == previous.row() + 1) {
      previous = index;
      continue;
    }
    if (first.isValid()) selection.select(first, previous);
    first = previous = index;
  }
  // The loop adds a run only when the next one starts, so the last run is added here.
  if (first.isValid()) selection.select(first, previous);
  // An unchanged selection sends no change, so the data source hears nothing.
  selectionModel()->select(selection,
                           (extend ? QItemSelectionModel::Select : QItemSelectionModel::ClearAndSelect) |
                               QItemSelectionModel::Rows);
  // The current row is the last one given that can be selected.
  for (auto row = rows.crbegin(); row != rows.crend(); ++row) {
    if (const QModelIndex index = selectable(*row); index.isValid()) {
      // Moves only the keyboard cursor. NoUpdate leaves the selection made above as it is.
      selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
      break;
    }
  }
}

// Hands over the whole selection in row order each time, not just what changed. Selected rows
// under a closed parent are not part of it.
void CommitInspectorOutlineView::notifySelection() {
  if (!m_dataSource) return;
  std::vector<CommitInspectorOutlineItem> selected;
  for (const QModelIndex& index : rows())
    if (selectionModel()->isSelected(index)) selected.push_back(m_model->item(index));
  m_dataSource->selectionDidChange(selected);
}

void CommitInspectorOutlineView::moveDownAndModifySelection() {
  if (selectedRows().isEmpty()) {
    const std::vector<QModelIndex>& all = rows();
    for (size_t row = 0; row < all.size(); ++row) {
      const CommitInspectorOutlineItem item = m_model->item(all[row]);
      // The first row that is not an inspector item, or is a tree entry, serves as the start, so
      // the headers and cards above it are passed over.
      if (!item.inspectorItem() || item.isInspectorItem(CIItem::CIItemType::treeEntry)) {
        selectRows({int(row)}, false);
        break;
      }
    }
  }
  // Goes straight to the base class: this class's keyPressEvent() sends Shift+Down here and would
  // call this method without end.
  QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::ShiftModifier);
  QTreeView::keyPressEvent(&down);
}

void CommitInspectorOutlineView::setAllowsMultipleSelection(bool allows) {
  setSelectionMode(allows ? ExtendedSelection : SingleSelection);
}

void CommitInspectorOutlineView::drawRow(QPainter* painter, const QStyleOptionViewItem& option,
                                         const QModelIndex& index) const {
  // The row comes first, so that the triangle lies on top of its background and highlight.
  QTreeView::drawRow(painter, option, index);
  if (!m_model->hasChildren(index)) return;
  const QRectF frame = disclosureFrame(index);
  if (frame.isEmpty()) return;
  QStyleOption branch;
  branch.initFrom(this);
  // Rounds outwards to whole pixels: a frame from 103.5 to 127.5 becomes 103 to 128.
  branch.rect = frame.toAlignedRect();
  branch.state = QStyle::State_Children | QStyle::State_Item;
  // The style picks the direction of the triangle by this flag.
  if (isExpanded(index)) branch.state |= QStyle::State_Open;
  style()->drawPrimitive(QStyle::PE_IndicatorBranch, &branch, painter, this);
}

// Empty because drawRow() paints the triangle; the base class would paint branches of its own.
void CommitInspectorOutlineView::drawBranches(QPainter*, const QRect&, const QModelIndex&) const {}

void CommitInspectorOutlineView::mousePressEvent(QMouseEvent* event) {
  const QModelIndex index = indexAt(event->position().toPoint());
  // The base class would clear the selection on a press below the rows, so when an empty selection
  // is not allowed the press ends here.
  if (!index.isValid() && !m_allowsEmptySelection) return;
  // A press on the triangle only opens or closes the row. It does not reach the base class, so the
  // selection stays as it was.
  if (index.isValid() && m_model->hasChildren(index) && disclosureFrame(index).contains(event->position())) {
    setExpanded(index, !isExpanded(index));
    return;
  }
  QTreeView::mousePressEvent(event);
}

void CommitInspectorOutlineView::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Down && event->modifiers() == Qt::ShiftModifier) {
    moveDownAndModifySelection();
    return;
  }
  // Focus alone puts the cursor on a row without choosing it: a step from
  // there starts as from no row, so that it chooses the row it lands on.
  static constexpr std::array kSteps{Qt::Key_Up,  Qt::Key_Down,   Qt::Key_Home,
                                     Qt::Key_End, Qt::Key_PageUp, Qt::Key_PageDown};
  if (std::ranges::find(kSteps, event->key()) != kSteps.end() && currentIndex().isValid() &&
      !selectionModel()->isSelected(currentIndex()))
    selectionModel()->clearCurrentIndex();
  QTreeView::keyPressEvent(event);
}

// Answers where a key takes the cursor, counted in visible rows. With no current row `from` is -1,
// so Down starts its search at row 0 and Up at the last row. When no row qualifies the current
// index is returned and the cursor stays.
QModelIndex CommitInspectorOutlineView::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) {
  const QModelIndex current = currentIndex();
  const int from = current.isValid() ? rowForItem(m_model->item(current)) : -1;
  const int last = numberOfRows() - 1;
  int row = -1;
  switch (action) {
    case MoveUp:
    case MovePrevious:
      // From row 4 the search starts at 3 and goes up. From row 0 it starts at -1 and finds
      // nothing.
      row = selectableRowFrom(from < 0 ? last : from - 1, -1);
      break;
    case MoveDown:
    case MoveNext:
      row = selectableRowFrom(from + 1, 1);
      break;
    case MoveHome:
      row = selectableRowFrom(0, 1);
      break;
    case MoveEnd:
      row = selectableRowFrom(last, -1);
      break;
    case MovePageUp:
    case MovePageDown: {
      // A page away as the tree view counts it, then the nearest row that
      // can be selected, ahead first.
      const QModelIndex paged = QTreeView::moveCursor(action, modifiers);
      // When the tree view names no row, the search starts from the current one.
      const int target = paged.isValid() ? rowForItem(m_model->item(paged)) : from;
      const int ahead = action == MovePageDown ? 1 : -1;
      row = selectableRowFrom(target, ahead);
      // If Page Down lands on a last row that cannot be selected, nothing lies ahead, and the
      // search turns back to the nearest selectable row above.
      if (row < 0) row = selectableRowFrom(target, -ahead);
      break;
    }
    case MoveLeft:
    case MoveRight: {
      // Opens or closes the row, or goes to its parent or first child: a
      // row that cannot be selected keeps the cursor where it is.
      const QModelIndex moved = QTreeView::moveCursor(action, modifiers);
      return moved.isValid() && (moved.flags() & Qt::ItemIsSelectable) ? moved : current;
    }
  }
  return row >= 0 ? indexOfRow(row) : current;
}

bool CommitInspectorOutlineView::isSelectableRow(int row) const {
  const QModelIndex index = indexOfRow(row);
  return index.isValid() && (index.flags() & Qt::ItemIsSelectable);
}

int CommitInspectorOutlineView::selectableRowFrom(int row, int step) const {
  // The bounds are checked before each look, so a start outside the rows gives -1 and an empty
  // outline does too.
  for (const int count = numberOfRows(); row >= 0 && row < count; row += step)
    if (isSelectableRow(row)) return row;
  return -1;
}

void CommitInspectorOutlineView::resizeEvent(QResizeEvent* event) {
  QTreeView::resizeEvent(event);
  // Wrapped cells change height with the width.
  scheduleDelayedItemsLayout();
}

void CommitInspectorOutlineView::updateEditorGeometries() {
  // The rows under a reloaded item are swapped as a removal and an
  // insertion; placing the cells in between would lay out every row once
  // more. The layout that follows places them.
  if (m_isReloadingItem) return;
  QTreeView::updateEditorGeometries();
}

bool CommitInspectorOutlineView::viewportEvent(QEvent* event) {
  // A cell whose content changed after its row was measured (a card whose
  // references arrive) asks its parent, the viewport, for a new layout:
  // its row takes the cell's new height.
  if (event->type() == QEvent::LayoutRequest) scheduleDelayedItemsLayout();
  return QTreeView::viewportEvent(event);
}

QStringList CommitInspectorOutlineView::fileContextMenuPaths(int row) const {
  QList<int> rows = selectedRows();
  if (!rows.contains(row)) rows = {row};
  std::sort(rows.begin(), rows.end());
  QStringList paths;
  for (const int each : rows) {
    const LiteDelta* file = itemAtRow(each).file();
    // Leaves out both rows without a file and files for which the provider gives no path.
    if (const std::optional<QString> path = file ? FileContextMenuProvider::path(*file) : std::nullopt)
      paths.append(*path);
  }
  return paths;
}

void CommitInspectorOutlineView::contextMenuEvent(QContextMenuEvent* event) {
  // Accepted before any early return, so that a click that brings up no menu is not passed on to
  // the parent widget either.
  event->accept();
  const QModelIndex index = indexAt(viewport()->mapFrom(this, event->pos()));
  if (!index.isValid()) return;
  const int row = rowForItem(m_model->item(index));
  activateWindow();
  window()->raise();
  const QStringList paths = fileContextMenuPaths(row);
  // Headers and other rows without a file get no menu, unless they belong to a selection that
  // contains files.
  if (paths.isEmpty()) return;
  FileContextMenuProvider* provider = FileContextMenuProvider::of(this);
  std::unique_ptr<QMenu> menu = provider ? provider->fileContextMenu(paths) : nullptr;
  if (!menu) return;
  // Outside the selection the menu acts on this row alone, and the outline shows which one that
  // is. A selected row already has its highlight.
  if (!selectedRows().contains(row)) {
    if (!m_fileRowView) {
      // The test limits the outline to rows that stand for a file.
      m_fileRowView = new FileRowView(
          this, [this](const QModelIndex& candidate) { return m_model->item(candidate).file() != nullptr; });
    }
    m_fileRowView->menuWillOpen(index);
    connect(menu.get(), &QMenu::aboutToHide, m_fileRowView, &FileRowView::menuDidClose);
  }
  // Gives the menu away, so the connection to its aboutToHide signal has to be made before this.
  FileContextMenuProvider::popUp(std::move(menu), *this, event->globalPos());
}

}  // namespace vantry
