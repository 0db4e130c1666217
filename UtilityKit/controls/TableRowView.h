#pragma once

#include <QObject>
#include <QPersistentModelIndex>
#include <QWidget>

class QAbstractItemView;

namespace vantry {

// Outlines a list's row in the accent colour while that row's context menu
// or popover is open. Whoever opens the menu or popover for a row calls the
// opening and closing handlers; one closing call hides the outline however
// many openings came before.
class TableRowView : public QObject {
  Q_OBJECT

 public:
  explicit TableRowView(QAbstractItemView* view);

  void menuWillOpen(const QModelIndex& row);
  void menuDidClose();
  void popoverWillShow(const QModelIndex& row);
  void popoverWillClose();

  // The outline's path lies this far inside the row, in pixels.
  static QRectF outlineRect(const QRectF& rowRect);
  static constexpr double kHorizontalInset = 10;
  static constexpr double kVerticalInset = 1;
  static constexpr double kRadius = 5;
  static constexpr double kLineWidth = 2;

  QWidget* indicator() const { return m_indicator; }

 private:
  class MenuIndicatorView;

  void show(const QModelIndex& row);
  void hide();
  void place();

  QAbstractItemView* m_view;
  QWidget* m_indicator;  // a child of the view's viewport
  QPersistentModelIndex m_row;
};

}  // namespace vantry
