#pragma once

#include <QStyledItemDelegate>

#include <optional>

namespace vantry::app {

class RecentDocuments;
struct ShelfDetail;

// Draws one recent item in a rounded selection: its 40-point icon and, for
// a file or folder, its name over the folder it lies in (the item's folder
// role); for a saved comparison, its A and B entries with their badges and
// how many more its shelf holds, read from the model at every paint.
class RecentDocumentDelegate : public QStyledItemDelegate {
  Q_OBJECT

 public:
  static constexpr int kFolderRole = Qt::UserRole + 1;
  static constexpr int kIconSize = 40;
  static constexpr int kEntryLineHeight = 16;
  static constexpr int kLineSpacing = 6;

  RecentDocumentDelegate(const RecentDocuments& model, QObject* parent);

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

 private:
  std::optional<ShelfDetail> shelfDetail(const QModelIndex& index) const;
  int detailHeight(const ShelfDetail& detail, const QFont& font) const;
  void paintShelfDetail(QPainter& painter, const ShelfDetail& detail, const QRect& area, const QFont& font,
                        const QColor& primary, const QColor& secondary, const QColor& background) const;

  const RecentDocuments& m_model;
};

}  // namespace vantry::app
