#pragma once

#include "GitCore/diff/Delta.h"

#include <QFont>
#include <QRectF>
#include <QString>
#include <QStyledItemDelegate>

#include <functional>
#include <optional>

namespace vantry {

// Draws one changed file of the changed-files outline: the file's icon, its
// name, the symbol of its kind of change and, for a rename or copy, its
// former name in a fainter colour with the former path as tooltip. Cells are
// painted from a value model, so a reused row never shows its last file.
// Main thread.
class FileListCell : public QStyledItemDelegate {
  Q_OBJECT

 public:
  // What one cell shows.
  struct Model {
    // Root folder of the repository of the cell's window; none before the
    // list knows it.
    std::optional<QString> repoURL;
    std::optional<AnyLiteDelta> delta;
    // The row is drawn selected in a focused list.
    bool isHighlighted = false;

    // The root with the file's display path appended; the root itself
    // without a file; none without a root.
    std::optional<QString> fileURL() const;
    DeltaType type() const;
  };

  // Where each part goes, in the cell's coordinates (points).
  struct Layout {
    std::optional<QRectF> icon;
    QRectF name;
    QString nameText;  // elided in the middle to fit
    QRectF symbol;     // empty for the kinds without a symbol
    std::optional<QRectF> oldName;
    QString oldNameText;  // elided
    QString oldPath;      // the tooltip of the old name
  };

  static constexpr double kIconSide = 18;
  static constexpr double kIconGap = 2;
  static constexpr double kSymbolGap = 6;
  static constexpr double kOldNameGap = 6;
  static constexpr double kVerticalPadding = 4;

  static QFont nameFont();
  static QFont symbolFont();
  // The former name gives up its room first, then the name.
  static Layout layout(const Model& model, const QRectF& rect);
  // The height of a cell for a file with this kind of change, whatever
  // its width.
  static int height(DeltaType type);

  // The changed file of a row of the outline; none for other rows.
  using DeltaOf = std::function<std::optional<AnyLiteDelta>(const QModelIndex&)>;

  explicit FileListCell(DeltaOf deltaOf, QObject* parent = nullptr);

  const std::optional<QString>& repositoryRoot() const { return m_repositoryRoot; }
  void setRepositoryRoot(std::optional<QString> root) { m_repositoryRoot = std::move(root); }

  // The model of the row at `index` as `option` draws it.
  Model model(const QModelIndex& index, const QStyleOptionViewItem& option) const;
  // The tooltip at `point` of a cell laid out in `rect`; empty over parts
  // without one.
  static QString toolTip(const Model& model, const QRectF& rect, const QPointF& point);

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                 const QModelIndex& index) override;

 private:
  DeltaOf m_deltaOf;
  std::optional<QString> m_repositoryRoot;
};

}  // namespace vantry
