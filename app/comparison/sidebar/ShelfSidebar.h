#pragma once

#include "app/comparison/sidebar/ShelfSidebarController.h"
#include "app/shelf/Shelf.h"

#include <QListView>

#include <memory>
#include <optional>

class QMenu;

namespace vantry::app {

// The comparison window's shelf sidebar: the shelf's entries top to bottom,
// never selected. Rows are dragged to reorder them and out to other
// programs; files and text are dropped between rows; a contextual menu sets
// the sides, removes an entry or shows its file. Every action is an
// operation of the controller; the list only forwards events to it. The
// shelf is not owned and may go first.
class ShelfSidebar : public QListView {
  Q_OBJECT

 public:
  explicit ShelfSidebar(Shelf& shelf, QWidget* parent = nullptr);

  ShelfSidebarController& controller() { return *m_controller; }

  struct DropTarget {
    int row;  // the row a drop goes before; the row count after the last
    ShelfSidebarController::DropPosition position;
  };
  // Where a drop at `point` (viewport coordinates) would land: the middle of
  // a row is onto it, its top and bottom quarters and the gaps are between.
  DropTarget dropTarget(const QPoint& point) const;
  // The menu for `row`, its items validated; -1 is the space below the rows.
  std::unique_ptr<QMenu> makeContextMenu(int row);
  // The row before which a drop would now land, while a drag is over the list.
  const std::optional<int>& dropIndicatorRow() const { return m_dropRow; }

  QSize sizeHint() const override;

 protected:
  void contextMenuEvent(QContextMenuEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dragLeaveEvent(QDragLeaveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void startDragging(int row);
  void setDropRow(std::optional<int> row);
  int dropLineY(int row) const;

  ShelfSidebarController* m_controller;
  int m_pressedRow = -1;
  QPoint m_pressPoint;
  std::optional<int> m_draggedRow;  // while a row of this list is being dragged
  std::optional<int> m_dropRow;
};

}  // namespace vantry::app
