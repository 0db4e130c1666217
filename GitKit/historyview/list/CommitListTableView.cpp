#include "GitKit/historyview/list/CommitListTableView.h"

#include "GitKit/historyview/rows/CommitCellView.h"
#include "GitKit/historyview/rows/CommitRowView.h"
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
  platform::ui::FocusFrame::attach(this);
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

QList<int> CommitListTableView::preparedRows() const {
  QList<int> rows;
  if (!model() || model()->rowCount() == 0) return rows;
  const QModelIndex first = indexAt(QPoint(0, 0));
  if (!first.isValid()) return rows;
  const int bottom = viewport()->height();
  for (QModelIndex index = first; index.isValid(); index = indexBelow(index)) {
    if (visualRect(index).top() >= bottom) break;
    rows.append(index.row());
  }
  return rows;
}

QWidget* CommitListTableView::rowView(int row, bool makeIfNecessary) {
  if (QWidget* view = m_rowViews.value(row)) return view;
  if (!makeIfNecessary || !m_source || !model() || row < 0 || row >= model()->rowCount()) return nullptr;
  if (!preparedRows().contains(row)) return nullptr;
  CommitRowView* reusable = m_reusable.isEmpty() ? new CommitRowView(viewport()) : m_reusable.takeLast();
  QWidget* view = m_source->viewForRow(row, reusable);
  if (view != reusable) m_reusable.append(reusable);
  if (!view) return nullptr;
  if (view->parentWidget() != viewport()) view->setParent(viewport());
  m_rowViews.insert(row, view);
  const QRect rect = visualRect(model()->index(row, 0));
  view->setGeometry(0, rect.top(), viewport()->width(), rect.height());
  view->show();
  if (auto* commitRow = dynamic_cast<CommitRowView*>(view))
    commitRow->setSelected(selectionModel() && selectionModel()->isRowSelected(row, {}));
  m_source->didAddRowView(view, row);
  return view;
}

void CommitListTableView::layoutRowViews() {
  m_layoutScheduled = false;
  const QList<int> rows = preparedRows();
  for (const int row : m_rowViews.keys())
    if (!rows.contains(row)) recycle(row);
  for (const int row : rows) {
    if (QWidget* view = m_rowViews.value(row)) {
      const QRect rect = visualRect(model()->index(row, 0));
      view->setGeometry(0, rect.top(), viewport()->width(), rect.height());
    } else {
      rowView(row, true);
    }
  }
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

void CommitListTableView::recycle(int row) {
  QWidget* view = m_rowViews.take(row);
  if (!view) return;
  view->hide();
  if (auto* commitRow = dynamic_cast<CommitRowView*>(view)) m_reusable.append(commitRow);
}

void CommitListTableView::updateRowSelection() {
  for (auto it = m_rowViews.begin(); it != m_rowViews.end(); ++it) {
    if (auto* commitRow = dynamic_cast<CommitRowView*>(it.value())) {
      commitRow->setSelected(selectionModel() && selectionModel()->isRowSelected(it.key(), {}));
      commitRow->cellView()->scheduleHighlightUpdate();
    }
  }
}

void CommitListTableView::scrollContentsBy(int dx, int dy) {
  OverscrollTreeView::scrollContentsBy(dx, dy);
  layoutRowViews();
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
    if (auto* view = dynamic_cast<CommitRowView*>(rowView(row, true))) {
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
  updateRowSelection();
}

void CommitListTableView::focusOutEvent(QFocusEvent* event) {
  OverscrollTreeView::focusOutEvent(event);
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
