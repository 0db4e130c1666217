#pragma once

#include <QStyledItemDelegate>

namespace vantry::app {

// Draws one recent item: its 40-point icon, its name and, under it, the
// folder it lies in (the item's folder role), in a rounded selection.
class RecentDocumentDelegate : public QStyledItemDelegate {
  Q_OBJECT

 public:
  static constexpr int kFolderRole = Qt::UserRole + 1;
  static constexpr int kIconSize = 40;

  using QStyledItemDelegate::QStyledItemDelegate;

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

}  // namespace vantry::app
