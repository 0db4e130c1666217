#include "GitKit/historyview/list/CommitListTableView.h"

#include "GitCore/history/CommitRowItem.h"
#include "GitKit/historyview/list/CommitListModel.h"
#include "GitKit/historyview/rows/CommitCellView.h"
#include "platform/ui/controls/FocusFrame.h"

#include <QDrag>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QStyledItemDelegate>

#include <algorithm>

namespace vantry {

// The rows' views draw their content; the table draws only the selection.
class CommitListTableView::RowDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QStyleOptionViewItem panel = option;
    initStyleOption(&panel, index);
    panel.text.clear();
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : nullptr;
    if (style) style->drawPrimitive(QStyle::PE_PanelItemViewItem, &panel, painter, widget);
  }
};

CommitListTableView::CommitListTableView(QWidget* parent) : OverscrollTreeView(parent) {
  setHeaderHidden(true);
  setRootIsDecorated(false);
  setItemsExpandable(false);
  setAllColumnsShowFocus(true);
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setDragEnabled(true);
  setDragDropMode(QAbstractItemView::DragOnly);
  setDefaultDropAction(Qt::CopyAction);
  setItemDelegate(new RowDelegate(this));
  // The rows' own views cover whatever the style would draw for the focus.
  // A child laid over the rows keeps the list from scrolling by moving what
  // it has drawn, so that every step draws every row again: the ring is off
  // while the list is out of focus, when it draws nothing.
  m_focusFrame = platform::ui::FocusFrame::attach(this);
  m_focusFrame->hide();
  setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // A drag to the bottom, or the bar's own "Bottom"; a wheel reaching the
  // last rows walked so far only shows them.
  connect(verticalScrollBar(), &QAbstractSlider::actionTriggered, this, [this](int action) {
    const QScrollBar* bar = verticalScrollBar();
    const bool byUser = action == QAbstractSlider::SliderToMaximum ||
                        (action == QAbstractSlider::SliderMove && bar->isSliderDown());
    if (byUser && bar->maximum() > 0 && bar->sliderPosition() >= bar->maximum() && m_source)
      m_source->scrollToEnd();
  });
}

bool CommitListTableView::canDragRows(const QList<int>& rows) const {
  if (!m_canDrag || !m_source || rows.isEmpty()) return false;
  return std::any_of(rows.begin(), rows.end(),
                     [&](int row) { return m_source->pasteboardString(row).has_value(); });
}

QList<int> CommitListTableView::selectedRows() const {
  QList<int> rows;
  if (!selectionModel()) return rows;
  for (const QModelIndex& index : selectionModel()->selectedRows()) rows.append(index.row());
  std::sort(rows.begin(), rows.end());
  return rows;
}

const CommitListModel* CommitListTableView::listModel() const {
  // Rows laid out from the model's own announcement, as the tree lays them.
  const_cast<CommitListTableView*>(this)->executeDelayedItemsLayout();
  return qobject_cast<const CommitListModel*>(model());
}

QModelIndex CommitListTableView::indexAt(const QPoint& point) const {
  const CommitListModel* rows = listModel();
  if (!rows) return OverscrollTreeView::indexAt(point);
  const int row = rows->rowAt(point.y() + verticalOffset());
  if (row < 0 || header()->logicalIndexAt(point.x()) != 0) return {};
  return rows->index(row, 0);
}

QRect CommitListTableView::visualRect(const QModelIndex& index) const {
  const CommitListModel* rows = listModel();
  if (!rows) return OverscrollTreeView::visualRect(index);
  if (!index.isValid() || index.model() != rows || index.column() != 0 || index.row() >= rows->rowCount())
    return {};
  return {columnViewportPosition(0), rows->rowTop(index.row()) - verticalOffset(), columnWidth(0),
          rows->rowHeight(index.row())};
}

bool CommitListTableView::isRowInSight(int row) const {
  const QRect rect = visualRect(model()->index(row, 0));
  return rect.isValid() && rect.bottom() >= 0 && rect.top() < viewport()->height();
}

QList<int> CommitListTableView::preparedRows() const {
  QList<int> rows;
  const CommitListModel* list = listModel();
  if (!list || list->rowCount() == 0) return rows;
  const int offset = verticalOffset();
  const int bottom = viewport()->height();
  const int first = list->rowAt(offset);
  if (first < 0) return rows;
  for (int row = first; row < list->rowCount(); ++row) {
    if (list->rowTop(row) - offset >= bottom) break;
    rows.append(row);
  }
  return rows;
}

QWidget* CommitListTableView::rowView(int row, bool makeIfNecessary) {
  if (QWidget* view = m_rowViews.value(row)) return view;
  if (!makeIfNecessary || !m_source || !model() || row < 0 || row >= model()->rowCount()) return nullptr;
  if (!isRowInSight(row)) return nullptr;
  CommitCellView* reusable = takeReusable(row);
  QWidget* view = m_source->viewForRow(row, reusable);
  if (view != reusable) m_reusable.append(reusable);
  if (!view) return nullptr;
  if (view->parentWidget() != viewport()) view->setParent(viewport());
  m_rowViews.insert(row, view);
  const QRect rect = visualRect(model()->index(row, 0));
  view->setGeometry(0, rect.top(), viewport()->width(), rect.height());
  view->show();
  if (auto* commitRow = dynamic_cast<CommitCellView*>(view))
    commitRow->setSelected(selectionModel() && selectionModel()->isRowSelected(row, {}));
  m_source->didAddRowView(view, row);
  return view;
}

CommitCellView* CommitListTableView::takeReusable(int row) {
  // Rows laid out anew (the list shown again, a change of the work tree's
  // status) take views in another order than they gave them back.
  const CommitListModel* list = listModel();
  const std::shared_ptr<CommitRowItem> item = list ? list->rowItem(row) : nullptr;
  if (item && item->commit()) {
    for (qsizetype i = m_reusable.size() - 1; i >= 0; --i) {
      const std::shared_ptr<CommitRowItem>& shown = m_reusable[i]->commitRowItem();
      if (shown && shown->commit() && shown->oid() == item->oid()) return m_reusable.takeAt(i);
    }
  }
  return m_reusable.isEmpty() ? new CommitCellView(viewport()) : m_reusable.takeLast();
}

void CommitListTableView::layoutRowViews() {
  m_layoutScheduled = false;
  const QList<int> rows = preparedRows();
  // Commit rows that left the screen stay shown while they are filled for
  // the rows that came on it: hiding and showing a row's widgets again costs
  // more than filling them.
  for (const int row : m_rowViews.keys())
    if (!rows.contains(row)) recycle(row, false);
  for (const int row : rows) {
    if (QWidget* view = m_rowViews.value(row)) {
      const QRect rect = visualRect(model()->index(row, 0));
      view->setGeometry(0, rect.top(), viewport()->width(), rect.height());
    } else {
      rowView(row, true);
    }
  }
  for (CommitCellView* view : std::as_const(m_reusable)) view->hide();
}

void CommitListTableView::reloadRowViews(const QList<int>& rows) {
  for (const int row : rows) recycle(row);
  layoutRowViews();
}

QList<int> CommitListTableView::rowsForContextClick(const QPoint& position) const {
  const QModelIndex index = indexAt(position);
  if (!index.isValid()) return {};
  const QList<int> selected = selectedRows();
  return selected.contains(index.row()) ? selected : QList<int>{index.row()};
}

void CommitListTableView::scheduleRowViewLayout() {
  if (m_layoutScheduled) return;
  m_layoutScheduled = true;
  QMetaObject::invokeMethod(
      this,
      [self = QPointer<CommitListTableView>(this)] {
        if (self && self->m_layoutScheduled) self->layoutRowViews();
      },
      Qt::QueuedConnection);
}

void CommitListTableView::recycleAll() {
  for (const int row : m_rowViews.keys()) recycle(row);
}

void CommitListTableView::recycle(int row, bool hides) {
  QWidget* view = m_rowViews.take(row);
  if (!view) return;
  auto* commitRow = dynamic_cast<CommitCellView*>(view);
  if (hides || !commitRow) view->hide();
  if (commitRow) m_reusable.append(commitRow);
}

void CommitListTableView::updateRowSelection() {
  for (auto it = m_rowViews.begin(); it != m_rowViews.end(); ++it) {
    if (auto* commitRow = dynamic_cast<CommitCellView*>(it.value())) {
      commitRow->setSelected(selectionModel() && selectionModel()->isRowSelected(it.key(), {}));
      commitRow->scheduleHighlightUpdate();
    }
  }
}

void CommitListTableView::scrollContentsBy(int dx, int dy) {
  m_scrolling = true;
  OverscrollTreeView::scrollContentsBy(dx, dy);
  m_scrolling = false;
  layoutRowViews();
}

int CommitListTableView::sizeHintForRow(int row) const {
  // Asked by the tree at every scroll for the height of a row, to guess how
  // many rows are on screen, which it compares with the step in pixels: by
  // pixel nearly every step is longer, and it draws every row again. A
  // pixel a row makes the guess the viewport's height, so that a step
  // shorter than it moves what is drawn and draws only what it uncovers.
  if (m_scrolling) return 1;
  return OverscrollTreeView::sizeHintForRow(row);
}

void CommitListTableView::resizeEvent(QResizeEvent* event) {
  OverscrollTreeView::resizeEvent(event);
  if (header()) header()->resizeSection(0, viewport()->width());
  scheduleRowViewLayout();
}

void CommitListTableView::startDrag(Qt::DropActions supportedActions) {
  const QList<int> rows = selectedRows();
  if (!canDragRows(rows)) return;
  QStringList texts;
  for (const int row : rows)
    if (const std::optional<QString> text = m_source->pasteboardString(row)) texts.append(*text);
  auto* mime = new QMimeData;
  mime->setText(texts.join(QLatin1Char('\n')));
  auto* drag = new QDrag(this);
  drag->setMimeData(mime);
  if (QWidget* view = rowView(rows.first(), false)) drag->setPixmap(view->grab());
  QPointer<CommitListTableView> self(this);
  m_source->dragWillBegin(rows);
  drag->exec(supportedActions & Qt::CopyAction ? Qt::CopyAction : supportedActions, Qt::CopyAction);
  // Whatever the drop did, also when it was cancelled.
  if (self && m_source) m_source->dragDidEnd();
}

void CommitListTableView::keyPressEvent(QKeyEvent* event) {
  // Shift+End still extends the selection over the rows loaded.
  if (m_source && event->key() == Qt::Key_End && !(event->modifiers() & Qt::ShiftModifier)) {
    m_source->moveToEnd();
    event->accept();
    return;
  }
  OverscrollTreeView::keyPressEvent(event);
}

void CommitListTableView::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::RightButton) {
    OverscrollTreeView::mousePressEvent(event);
    return;
  }
  // A right click leaves the selection as it is: it only asks for a menu.
  const QList<int> rows = rowsForContextClick(event->position().toPoint());
  if (rows.isEmpty()) return;
  window()->activateWindow();
  window()->raise();
  QWidget* anchor = this;
  int commitRows = 0;
  QWidget* commitRowView = nullptr;
  for (const int row : rows) {
    if (auto* view = dynamic_cast<CommitCellView*>(rowView(row, true))) {
      ++commitRows;
      commitRowView = view;
    }
  }
  if (commitRows == 1) anchor = commitRowView;
  if (m_source) m_source->rightClicked(rows, event->globalPosition().toPoint(), anchor);
  event->accept();
}

void CommitListTableView::mouseDoubleClickEvent(QMouseEvent* event) {
  OverscrollTreeView::mouseDoubleClickEvent(event);
  const QModelIndex index = indexAt(event->position().toPoint());
  if (index.isValid() && m_source && event->button() == Qt::LeftButton) m_source->doubleClicked(index.row());
}

void CommitListTableView::focusInEvent(QFocusEvent* event) {
  OverscrollTreeView::focusInEvent(event);
  m_focusFrame->show();
  updateRowSelection();
}

void CommitListTableView::focusOutEvent(QFocusEvent* event) {
  OverscrollTreeView::focusOutEvent(event);
  m_focusFrame->hide();
  updateRowSelection();
}

void CommitListTableView::changeEvent(QEvent* event) {
  OverscrollTreeView::changeEvent(event);
  if (event->type() == QEvent::ActivationChange) updateRowSelection();
}

void CommitListTableView::selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) {
  OverscrollTreeView::selectionChanged(selected, deselected);
  updateRowSelection();
}

void CommitListTableView::rowsInserted(const QModelIndex& parent, int start, int end) {
  OverscrollTreeView::rowsInserted(parent, start, end);
  // Views below the new rows now stand at other rows.
  for (const int row : m_rowViews.keys())
    if (row >= start) recycle(row);
  // Rows that come into sight get their views before the next paint, which
  // would otherwise draw them blank; rows out of sight cost a look.
  if (isVisible()) {
    layoutRowViews();
  } else {
    scheduleRowViewLayout();
  }
}

void CommitListTableView::rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end) {
  OverscrollTreeView::rowsAboutToBeRemoved(parent, start, end);
  for (const int row : m_rowViews.keys())
    if (row >= start) recycle(row);
  scheduleRowViewLayout();
}

void CommitListTableView::reset() {
  OverscrollTreeView::reset();
  recycleAll();
  scheduleRowViewLayout();
}

}  // namespace vantry
