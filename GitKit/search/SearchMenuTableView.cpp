/*
 * Keeps one highlight, the selection, that both the pointer and the arrow keys move, and hands the
 * highlighted item to the listener. Pointer moves and moveUp()/moveDown() go through selectOnly();
 * a button release ends in chooseSelectedRow(), which reads the selection back. The press and
 * double-click handlers only accept their events, so QListView's own click handling never changes
 * the highlight.
 */
#include "GitKit/search/SearchMenuTableView.h"

#include "GitKit/search/SearchMenuItemDelegate.h"
#include "GitKit/search/SearchMenuListener.h"
#include "GitKit/search/SearchMenuModel.h"

#include <QMouseEvent>
#include <QTimer>

namespace vantry {

SearchMenuTableView::SearchMenuTableView(QWidget* parent)
    : QListView(parent), m_model(new SearchMenuModel(this)) {
  setModel(m_model);
  setItemDelegate(new SearchMenuItemDelegate(this));
  setFocusPolicy(Qt::NoFocus);
  // Without tracking, move events would arrive only while a button is down and hovering would
  // highlight nothing.
  setMouseTracking(true);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setUniformItemSizes(true);
  viewport()->setAutoFillBackground(false);
  setAttribute(Qt::WA_TranslucentBackground);
  setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
}

SearchMenuListener* SearchMenuTableView::searchMenuListener() const {
  // Null when no listener was set, when it has been destroyed, or when the object does not
  // implement the interface.
  return dynamic_cast<SearchMenuListener*>(m_listener.data());
}

int SearchMenuTableView::selectedRow() const {
  const QModelIndexList rows = selectionModel()->selectedRows();
  return rows.isEmpty() ? -1 : rows.first().row();
}

void SearchMenuTableView::selectOnly(int row) {
  const QModelIndex index = m_model->index(row, 0);
  if (!index.isValid()) return;
  selectionModel()->select(index, QItemSelectionModel::ClearAndSelect);
  // The current index follows the highlight without touching the selection, which the line above
  // has already set.
  selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
}

// Both stop at the ends: the menu is short and a wrap would surprise.
void SearchMenuTableView::moveDown() {
  const int count = m_model->rowCount();
  if (count == 0) return;
  // With nothing highlighted selectedRow() is -1, so the first step down lands on row 0.
  const int row = std::min(selectedRow() + 1, count - 1);
  selectOnly(row);
  scrollTo(m_model->index(row, 0));
}

void SearchMenuTableView::moveUp() {
  const int selected = selectedRow();
  if (selected < 0) return;
  const int row = std::max(selected - 1, 0);
  selectOnly(row);
  scrollTo(m_model->index(row, 0));
}

void SearchMenuTableView::chooseSelectedRow() {
  if (!window() || !window()->isVisible()) return;
  const int row = selectedRow();
  if (row < 0) return;
  // The row number is taken first, because clearing the highlight for the blink also loses it.
  selectionModel()->clearSelection();
  const std::shared_ptr<const SearchMenuItem> item = m_model->item(row);
  if (SearchMenuListener* listener = searchMenuListener(); listener && item)
    listener->searchMenuDidSelect(item);
  // The view is the timer's context, so nothing runs once it is destroyed. If the listener has
  // shortened the list meanwhile, selectOnly() ignores a row that no longer exists.
  QTimer::singleShot(kReselectDelayMs, this, [this, row] { selectOnly(row); });
}

void SearchMenuTableView::mouseMoveEvent(QMouseEvent* event) {
  const QPoint position = event->position().toPoint();
  const bool dragging = event->buttons() != Qt::NoButton;
  // Dragging out of the list drops the highlight, so that letting go there picks nothing; coming
  // back in highlights again.
  if (dragging && !viewport()->rect().contains(position)) {
    selectionModel()->clearSelection();
    return;
  }
  const QModelIndex index = indexAt(position);
  if (index.isValid()) selectOnly(index.row());
}

// The press starts nothing: a row is picked when the button comes up.
void SearchMenuTableView::mousePressEvent(QMouseEvent* event) { event->accept(); }

void SearchMenuTableView::mouseDoubleClickEvent(QMouseEvent* event) { event->accept(); }

void SearchMenuTableView::mouseReleaseEvent(QMouseEvent* event) {
  event->accept();
  if (viewport()->rect().contains(event->position().toPoint())) chooseSelectedRow();
}

void SearchMenuTableView::leaveEvent(QEvent* event) {
  selectionModel()->clearSelection();
  QListView::leaveEvent(event);
}

}  // namespace vantry
