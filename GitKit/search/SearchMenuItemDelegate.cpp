/*
 * Paints one row from left to right, each part taking the space the part before it left: the icon
 * at a fixed inset, the title cut to fit, then the subtitle in whatever remains. Icon and texts
 * are read from the model through item roles, so nothing is kept between rows.
 */
#include "GitKit/search/SearchMenuItemDelegate.h"

#include "GitKit/search/SearchMenuModel.h"
#include "platform/ui/appearance/SystemColors.h"

#include <QFontMetrics>
#include <QIcon>
#include <QPainter>

namespace vantry {

using platform::ui::SystemColor;
using platform::ui::SystemColors;

void SearchMenuItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                   const QModelIndex& index) const {
  painter->save();
  const bool selected = option.state.testFlag(QStyle::State_Selected);
  const QRect row = option.rect;
  if (selected) {
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(SystemColors::color(SystemColor::controlAccent));
    painter->drawRoundedRect(QRectF(row).adjusted(2, 0, -2, 0), 4, 4);
  }

  const QRect icon(row.left() + kInset, row.top() + (row.height() - kIconSide) / 2, kIconSide, kIconSide);
  index.data(Qt::DecorationRole).value<QIcon>().paint(painter, icon);

  const QFontMetrics metrics(option.font);
  // QRect::right() is the last pixel inside, hence the + 1: the text starts 6 + 16 + 5 = 27 pixels
  // from the row's left edge.
  QRect text = row.adjusted(icon.right() + 1 + kGap - row.left(), 0, -kInset, 0);
  const QString title =
      metrics.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideMiddle, text.width());
  painter->setFont(option.font);
  painter->setPen(selected ? SystemColors::color(SystemColor::selectedText)
                           : SystemColors::color(SystemColor::label));
  painter->drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, title);

  // Measured on the title as cut, so a title that fills the row leaves no width and the subtitle
  // is skipped.
  text.setLeft(text.left() + metrics.horizontalAdvance(title) + kGap);
  const QString subtitle = index.data(SearchMenuModel::kSubtitleRole).toString();
  if (!subtitle.isEmpty() && text.width() > 0) {
    QColor lighter = selected ? SystemColors::color(SystemColor::selectedText)
                              : SystemColors::color(SystemColor::secondaryLabel);
    if (selected) lighter.setAlphaF(0.75);
    painter->setPen(lighter);
    painter->drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                      metrics.elidedText(subtitle, Qt::ElideMiddle, text.width()));
  }
  painter->restore();
}

QSize SearchMenuItemDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
  // SearchMenuPlacement computes the menu's height from its own row height of 23; the two must
  // stay equal, or rows would be clipped or leave a gap.
  return {QStyledItemDelegate::sizeHint(option, index).width(), kRowHeight};
}

}  // namespace vantry
