/*
 * Shows the shelf as a list and turns menus, drags and drops into calls on its controller, whose
 * model it displays. A left press remembers a row, and moving far enough from there starts a drag
 * of it. While something is dragged over the list, dropTarget() turns the pointer's position into
 * a gap between rows, and m_dropRow holds the gap where paintEvent() draws a line. m_draggedRow is
 * set only while a drag from this list runs, which is how a drop tells reordering from adding.
 */
#include "app/comparison/sidebar/ShelfSidebar.h"

#include "app/comparison/sidebar/ShelfEntryRowDelegate.h"
#include "platform/ui/Localized.h"
#include "platform/ui/appearance/Appearance.h"
#include "platform/ui/appearance/SystemColors.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDrag>
#include <QMenu>
#include <QMimeData>
#include <QPainter>

namespace vantry::app {

using Action = ShelfSidebarController::Action;
using DropPosition = ShelfSidebarController::DropPosition;

namespace {

constexpr int kDropLineWidth = 2;
constexpr int kDropLineInset = 4;

QString actionTitle(Action action) {
  switch (action) {
    case Action::setAsA:
      return platform::ui::L("shelf-sidebar.set-as-a", "Set as A");
    case Action::setAsB:
      return platform::ui::L("shelf-sidebar.set-as-b", "Set as B");
    case Action::remove:
      return platform::ui::L("shelf-sidebar.remove", "Remove");
    case Action::showInFileViewer:
      return platform::ui::L("shelf-sidebar.show-in-file-viewer", "Show in File Manager");
  }
  return {};
}

}  // namespace

ShelfSidebar::ShelfSidebar(Shelf& shelf, QWidget* parent)
    : QListView(parent), m_controller(new ShelfSidebarController(shelf, this)) {
  setObjectName(QStringLiteral("ShelfSidebar"));
  setModel(&m_controller->model());
  setItemDelegate(new ShelfEntryRowDelegate(this));
  setSelectionMode(QAbstractItemView::NoSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  setContextMenuPolicy(Qt::DefaultContextMenu);
  // Dragging is this list's own: the item view's would need a selection and
  // would remove dragged rows after a move.
  setDragDropMode(QAbstractItemView::NoDragDrop);
  // Has to follow setDragDropMode(), which switches accepting drops off in this mode.
  setAcceptDrops(true);
  viewport()->setAcceptDrops(true);
}

QSize ShelfSidebar::sizeHint() const { return {240, 400}; }

ShelfSidebar::DropTarget ShelfSidebar::dropTarget(const QPoint& point) const {
  const QModelIndex index = indexAt(point);
  // Over no row, as below the last one or in an empty list, the target is the end.
  if (!index.isValid()) return {model()->rowCount(), DropPosition::betweenRows};
  const QRect item = visualRect(index);
  // The outer quarters of a row mean the gaps beside it. In a row from 0 to 51 the band is 13: 0
  // to 12 is the gap before, 39 to 51 the gap after, and 13 to 38 the row itself. Gaps count from
  // 0, before the first row, to the row count, after the last.
  const int band = item.height() / 4;
  if (point.y() < item.top() + band) return {index.row(), DropPosition::betweenRows};
  if (point.y() > item.bottom() - band) return {index.row() + 1, DropPosition::betweenRows};
  return {index.row(), DropPosition::ontoRow};
}

// A row of -1 stands for a click beside the rows; the controller decides which actions are enabled
// then. The row is captured when the menu is made, not looked up when an action is chosen.
std::unique_ptr<QMenu> ShelfSidebar::makeContextMenu(int row) {
  auto menu = std::make_unique<QMenu>(this);
  for (Action action : {Action::setAsA, Action::setAsB, Action::remove, Action::showInFileViewer}) {
    QAction* item = menu->addAction(actionTitle(action));
    item->setEnabled(m_controller->isEnabled(action, row));
    connect(item, &QAction::triggered, m_controller,
            [controller = m_controller, action, row] { controller->perform(action, row); });
  }
  return menu;
}

void ShelfSidebar::contextMenuEvent(QContextMenuEvent* event) {
  const QModelIndex index = indexAt(event->pos());
  // exec() returns only when the menu has closed, so the temporary that owns it lives long enough.
  makeContextMenu(index.isValid() ? index.row() : -1)->exec(event->globalPos());
  event->accept();
}

void ShelfSidebar::mousePressEvent(QMouseEvent* event) {
  QListView::mousePressEvent(event);
  const QModelIndex index = indexAt(event->position().toPoint());
  // Only a left press on a row arms a drag; any other press disarms it.
  m_pressedRow = event->button() == Qt::LeftButton && index.isValid() ? index.row() : -1;
  m_pressPoint = event->position().toPoint();
}

void ShelfSidebar::mouseMoveEvent(QMouseEvent* event) {
  QListView::mouseMoveEvent(event);
  if (m_pressedRow < 0 || !(event->buttons() & Qt::LeftButton)) return;
  if ((event->position().toPoint() - m_pressPoint).manhattanLength() < QApplication::startDragDistance())
    return;
  const int row = m_pressedRow;
  // Disarmed first, so that one press starts at most one drag.
  m_pressedRow = -1;
  startDragging(row);
}

void ShelfSidebar::startDragging(int row) {
  std::unique_ptr<QMimeData> dragged = m_controller->dragData(row);
  if (!dragged) return;
  auto* drag = new QDrag(this);
  // The drag takes ownership of the data, and Qt disposes of the drag itself once it is over.
  drag->setMimeData(dragged.release());
  const QRect item = ShelfEntryRowDelegate::rowRect(visualRect(model()->index(row, 0)));
  drag->setPixmap(viewport()->grab(item));
  // Measured from the point of the press, not from where the pointer has moved since, so the
  // picture stays under the pointer as it was grabbed.
  drag->setHotSpot(m_pressPoint - item.topLeft());
  // Set before exec(), because a drop on this list is delivered while exec() is still running.
  m_draggedRow = row;
  // Copy only: a file manager that is told the drop moved a file would take
  // the user's file away from where the comparison found it.
  drag->exec(Qt::CopyAction);
  // Cleared after a cancelled drag as well, or a later one could be taken for a move of this row.
  m_draggedRow.reset();
}

void ShelfSidebar::dragEnterEvent(QDragEnterEvent* event) {
  // Anything is let in at this point. The position is judged on each move, and the data only when
  // it is dropped.
  event->setDropAction(Qt::CopyAction);
  event->accept();
}

void ShelfSidebar::dragMoveEvent(QDragMoveEvent* event) {
  const DropTarget target = dropTarget(event->position().toPoint());
  if (!ShelfSidebarController::acceptsDrop(target.position)) {
    // Over the middle of a row the line may have to go, since a drag from the gap beside it has
    // left one there.
    setDropRow(std::nullopt);
    event->ignore();
    return;
  }
  setDropRow(target.row);
  event->setDropAction(Qt::CopyAction);
  event->accept();
}

void ShelfSidebar::dragLeaveEvent(QDragLeaveEvent* event) {
  setDropRow(std::nullopt);
  event->accept();
}

void ShelfSidebar::dropEvent(QDropEvent* event) {
  setDropRow(std::nullopt);
  const DropTarget target = dropTarget(event->position().toPoint());
  bool taken = false;
  if (ShelfSidebarController::acceptsDrop(target.position)) {
    // A drag of this list's own moves its row; the target is a gap counted with that row still in
    // place. Data from elsewhere goes to drop(), which may refuse it.
    if (m_draggedRow && event->source() == this) {
      m_controller->moveRow(*m_draggedRow, target.row);
      taken = true;
    } else if (const QMimeData* dropped = event->mimeData()) {
      taken = m_controller->drop(*dropped, target.row);
    }
  }
  if (!taken) {
    event->ignore();
    return;
  }
  event->setDropAction(Qt::CopyAction);
  event->accept();
}

void ShelfSidebar::setDropRow(std::optional<int> row) {
  if (m_dropRow == row) return;
  m_dropRow = row;
  viewport()->update();
}

int ShelfSidebar::dropLineY(int row) const {
  const int rows = model()->rowCount();
  if (rows == 0) return kDropLineWidth;
  // Kept at least a line's width down, so that a line above the first row is not cut off by the
  // viewport's edge.
  if (row < rows) return std::max(visualRect(model()->index(row, 0)).top(), kDropLineWidth);
  // There is no row below to give a position, so the line goes just inside the last row's bottom
  // gap: for a row from 0 to 51, at 52 - 2 = 50.
  return visualRect(model()->index(rows - 1, 0)).bottom() + 1 - ShelfEntryRowDelegate::kRowGap / 4;
}

void ShelfSidebar::paintEvent(QPaintEvent* event) {
  // The rows are painted first, so that the line lies on top of them.
  QListView::paintEvent(event);
  if (!m_dropRow) return;
  QPainter painter(viewport());
  const bool dark = platform::ui::Appearance::isDark(palette());
  const int y = dropLineY(*m_dropRow);
  painter.setPen(QPen(platform::ui::SystemColors::color(platform::ui::SystemColor::controlAccent, dark),
                      kDropLineWidth, Qt::SolidLine, Qt::RoundCap));
  painter.drawLine(kDropLineInset, y, viewport()->width() - kDropLineInset, y);
}

}  // namespace vantry::app
