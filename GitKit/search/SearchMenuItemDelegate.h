#pragma once

#include <QStyledItemDelegate>

namespace vantry {

// Draws a row of the results menu: the icon, the title and, after it, the
// subtitle in a lighter colour; a highlighted row in the selection colours.
class SearchMenuItemDelegate final : public QStyledItemDelegate {
  Q_OBJECT

 public:
  static constexpr int kRowHeight = 23;
  static constexpr int kIconSide = 16;
  static constexpr int kInset = 6;  // of the icon from the row's left edge
  static constexpr int kGap = 5;    // icon to title, title to subtitle

  using QStyledItemDelegate::QStyledItemDelegate;

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

}  // namespace vantry
