#pragma once

#include "app/comparison/sidebar/ShelfSidebarItem.h"

#include <QStyledItemDelegate>

#include <optional>

namespace vantry::app {

// Draws one shelf row, passively: the entry's icon, its title and, under
// it, its detail line; and, when the entry is a compared side, the lettered
// badge of that side in the row's top-leading corner. Rows stand kRowGap
// apart: half the gap lies at the top and half at the bottom of each row's
// rectangle, so that every point between two rows belongs to one of them.
class ShelfEntryRowDelegate : public QStyledItemDelegate {
  Q_OBJECT

 public:
  static constexpr int kRowGap = 10;
  static constexpr int kMargin = 6;  // around the row's content, under the badge
  static constexpr int kIconSize = 32;
  static constexpr int kSpacing = 8;          // between the icon and the texts
  static constexpr int kBadgeSize = 20;       // one side
  static constexpr int kBothBadgeSize = 18;   // each of the two when an entry is both
  static constexpr int kBothBadgeOffset = 8;  // of B over A, right and down

  using QStyledItemDelegate::QStyledItemDelegate;

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

  // The row's own rectangle within the item's, the gap taken off.
  static QRect rowRect(const QRect& itemRect);

  static void drawIcon(QPainter& painter, const QRect& rect, const QIcon& icon);
  static void drawTexts(QPainter& painter, const QRect& rect, const QStyleOptionViewItem& option,
                        const QString& title, const QString& subtitle);
  // At the top-leading corner of `row`.
  static void drawBadge(QPainter& painter, const QRect& row, ShelfEntrySide side);

  static QFont titleFont(const QFont& base);
  static QFont subtitleFont(const QFont& base);
};

}  // namespace vantry::app
