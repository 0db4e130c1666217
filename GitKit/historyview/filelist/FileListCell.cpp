/*
 * Lays out and paints one row of the changed-files list, and answers for its tooltips and size.
 * model() gathers what a row shows, layout() turns that and a rectangle into positions and
 * shortened texts, and paint(), toolTip() and sizeHint() all go through layout(), so that a
 * tooltip's area matches what is drawn. No layout is kept between calls. The delegate holds just
 * the lookup from row to file and the repository root, without which rows show neither icon nor
 * name.
 */
#include "GitKit/historyview/filelist/FileListCell.h"

#include "GitCore/diff/ComparableDelta.h"
#include "GitKit/document/DeltaTypeImage.h"
#include "GitKit/document/FileIconImage.h"
#include "GitKit/historyview/filelist/ChangedFilePath.h"
#include "GitKit/historyview/filelist/FileListIconView.h"
#include "platform/ui/appearance/SystemColors.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFontMetricsF>
#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>

#include <algorithm>

namespace vantry {

using platform::ui::SystemColor;
using platform::ui::SystemColors;

// Plain joining with a slash, without scheme or escaping: root "/work/app" and file "src/a.cpp"
// give "/work/app/src/a.cpp".
std::optional<QString> FileListCell::Model::fileURL() const {
  if (!repoURL) return std::nullopt;
  const QString path = delta ? detail::liteDeltaOf(*delta).displayPath() : QString();
  return *repoURL + QLatin1Char('/') + path;
}

DeltaType FileListCell::Model::type() const {
  return delta ? detail::liteDeltaOf(*delta).type : DeltaType::unmodified;
}

// The platform's point is our pixel: the list's texts keep the sizes the
// cell was designed at.
QFont FileListCell::nameFont() {
  QFont font = QApplication::font();
  font.setPixelSize(14);
  return font;
}

QFont FileListCell::symbolFont() {
  QFont font = QApplication::font();
  font.setPixelSize(13);
  return font;
}

// Parts run from the left as icon, name, symbol and old name, each centred on the middle of the
// rectangle. Without a repository root the name is empty even when the file is known.
FileListCell::Layout FileListCell::layout(const Model& model, const QRectF& rect) {
  Layout result;
  const QFontMetricsF names(nameFont());
  const double middle = rect.center().y();
  const double lineHeight = names.height();
  double x = rect.left();

  const std::optional<QString> fileURL = model.fileURL();
  if (fileURL) {
    result.icon = QRectF(x, middle - kIconSide / 2, kIconSide, kIconSide);
    x += kIconSide + kIconGap;
  }
  const QString name = fileURL ? changedFilePath::fileName(*fileURL) : QString();
  const DeltaType type = model.type();
  const double symbolGap = type == DeltaType::modified ? 0 : kSymbolGap;
  const QSizeF symbolSize = DeltaTypeImage::size(type, symbolFont());

  QString oldName;
  // Only a rename or copy with a known former file gets past here; otherwise oldPath stays empty,
  // which is what hasOldName tests.
  if ((type == DeltaType::renamed || type == DeltaType::copied) && model.delta) {
    if (const auto& oldFile = detail::liteDeltaOf(*model.delta).oldFile) {
      oldName = changedFilePath::fileName(oldFile->path);
      result.oldPath = oldFile->path;
    }
  }
  const bool hasOldName = !result.oldPath.isEmpty();

  // The part that can't shrink. In a row 200 wide, a rename with a 14 wide symbol has 20 + 6 + 14
  // + 6 = 46 fixed and 154 left. A name of 120 and an old name of 60 don't fit, so the old name
  // gets 34; a name of 170 would be cut to 154 and leave it nothing.
  const double fixed = (x - rect.left()) + symbolGap + symbolSize.width() + (hasOldName ? kOldNameGap : 0);
  const double room = std::max(0.0, rect.width() - fixed);
  double nameWidth = names.horizontalAdvance(name);
  double oldWidth = hasOldName ? names.horizontalAdvance(oldName) : 0;
  if (nameWidth + oldWidth > room) {
    oldWidth = std::max(0.0, room - nameWidth);
    nameWidth = std::min(nameWidth, room);
  }

  result.name = QRectF(x, middle - lineHeight / 2, nameWidth, lineHeight);
  // The extra half pixel keeps rounding from shortening a text that just fits.
  result.nameText = names.elidedText(name, Qt::ElideMiddle, nameWidth + 0.5);
  x += nameWidth + symbolGap;
  result.symbol = QRectF(QPointF(x, middle - symbolSize.height() / 2), symbolSize);
  x += symbolSize.width();
  if (hasOldName) {
    x += kOldNameGap;
    result.oldName = QRectF(x, middle - lineHeight / 2, oldWidth, lineHeight);
    result.oldNameText = names.elidedText(oldName, Qt::ElideMiddle, oldWidth + 0.5);
  }
  return result;
}

FileListCell::FileListCell(DeltaOf deltaOf, QObject* parent)
    : QStyledItemDelegate(parent), m_deltaOf(std::move(deltaOf)) {}

FileListCell::Model FileListCell::model(const QModelIndex& index, const QStyleOptionViewItem& option) const {
  Model model;
  model.repoURL = m_repositoryRoot;
  model.delta = m_deltaOf(index);
  // Emphasised: selected in the list that has the keyboard focus.
  model.isHighlighted = (option.state & QStyle::State_Selected) && option.widget && option.widget->hasFocus();
  return model;
}

QString FileListCell::toolTip(const Model& model, const QRectF& rect, const QPointF& point) {
  const Layout parts = layout(model, rect);
  if (parts.oldName && parts.oldName->contains(point)) return parts.oldPath;
  if (!parts.symbol.isEmpty() && parts.symbol.contains(point)) return DeltaTypeImage::helpText(model.type());
  return QString();
}

void FileListCell::paint(QPainter* painter, const QStyleOptionViewItem& option,
                         const QModelIndex& index) const {
  QStyleOptionViewItem panel = option;
  initStyleOption(&panel, index);
  // initStyleOption() fills in the model's own text and icon; both are emptied so that the style
  // draws the background and selection without them, and the parts are painted on top.
  panel.text.clear();
  panel.icon = QIcon();
  const QStyle* style = option.widget ? option.widget->style() : QApplication::style();
  style->drawControl(QStyle::CE_ItemViewItem, &panel, painter, option.widget);

  const Model cell = model(index, option);
  const Layout parts = layout(cell, QRectF(option.rect));
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing);
  if (parts.icon && cell.repoURL) {
    const QString relative = cell.delta ? detail::liteDeltaOf(*cell.delta).displayPath() : QString();
    FileListIconView::paint(*painter, *parts.icon, FileIconImage::icon(*cell.repoURL, relative));
  }
  // The texts take the highlight colour in any selected row, while the symbol follows
  // isHighlighted and so also needs the list to have the focus.
  const bool selected = option.state & QStyle::State_Selected;
  painter->setFont(nameFont());
  painter->setPen(option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
  painter->drawText(parts.name, Qt::AlignLeft | Qt::AlignVCenter, parts.nameText);
  DeltaTypeImage::paint(*painter, parts.symbol, cell.type(), cell.isHighlighted);
  if (parts.oldName) {
    painter->setPen(selected ? option.palette.color(QPalette::HighlightedText)
                             : SystemColors::color(SystemColor::tertiaryLabel));
    painter->drawText(*parts.oldName, Qt::AlignLeft | Qt::AlignVCenter, parts.oldNameText);
  }
  painter->restore();
}

int FileListCell::height(DeltaType type) {
  const double content = std::max(
      {kIconSide, QFontMetricsF(nameFont()).height(), DeltaTypeImage::size(type, symbolFont()).height()});
  // With texts and symbol no taller than the icon's 18, the row is 18 + 2 * 4 = 26 high.
  return int(std::ceil(content + 2 * kVerticalPadding));
}

QSize FileListCell::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const Model cell = model(index, option);
  // The rectangle starts at 0 and is far wider than a usual name needs, so nothing is shortened
  // and the right edge of the last part is the width wanted.
  const Layout parts = layout(cell, QRectF(0, 0, 100000, 100));
  const double width = (parts.oldName ? parts.oldName->right() : parts.symbol.right());
  return QSize(int(std::ceil(width)), height(cell.type()));
}

bool FileListCell::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                             const QModelIndex& index) {
  if (!event || event->type() != QEvent::ToolTip)
    return QStyledItemDelegate::helpEvent(event, view, option, index);
  const QString tip = toolTip(model(index, option), QRectF(option.rect), QPointF(event->pos()));
  // Hides a tip left over from another part of the row. The base class isn't asked, so a tooltip
  // of the model's own doesn't appear instead.
  if (tip.isEmpty()) {
    QToolTip::hideText();
    event->ignore();
    return true;
  }
  QToolTip::showText(event->globalPos(), tip, view);
  return true;
}

}  // namespace vantry
