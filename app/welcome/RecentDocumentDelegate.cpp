#include "app/welcome/RecentDocumentDelegate.h"

#include "platform/ui/appearance/Appearance.h"
#include "platform/ui/appearance/Icons.h"
#include "platform/ui/appearance/SystemColors.h"

#include <QPainter>

namespace vantry::app {

using platform::ui::SystemColor;
using platform::ui::SystemColors;

namespace {

constexpr int kInset = 6;    // between the list's edge and the selection
constexpr int kPadding = 8;  // inside the selection
constexpr int kSpacing = 10;

}  // namespace

void RecentDocumentDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                   const QModelIndex& index) const {
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing);
  const bool dark = platform::ui::Appearance::isDark(option.palette);
  const bool selected = option.state & QStyle::State_Selected;
  const QRect row = option.rect.adjusted(kInset, 2, -kInset, -2);
  if (selected) {
    painter->setPen(Qt::NoPen);
    painter->setBrush(SystemColors::color(SystemColor::controlAccent, dark));
    painter->drawRoundedRect(row, 6, 6);
  }
  const QColor primary = selected ? SystemColors::color(SystemColor::selectedText, dark)
                                  : SystemColors::color(SystemColor::label, dark);
  const QColor secondary = selected ? primary : SystemColors::color(SystemColor::secondaryLabel, dark);

  const QRect iconRect(row.left() + kPadding, row.center().y() - kIconSize / 2, kIconSize, kIconSize);
  const QIcon icon = index.data(Qt::DecorationRole).value<QIcon>();
  // Theme file icons are drawn for one background: tinted, they read in both.
  platform::ui::Icons::drawTinted(*painter, iconRect, icon, secondary);

  const int textLeft = iconRect.right() + 1 + kSpacing;
  const int textWidth = row.right() - kPadding - textLeft;
  QFont nameFont = option.font;
  nameFont.setWeight(QFont::DemiBold);
  QFont folderFont = option.font;
  folderFont.setPointSizeF(option.font.pointSizeF() - 1);
  const QFontMetrics nameMetrics(nameFont);
  const QFontMetrics folderMetrics(folderFont);
  const int top = row.center().y() - (nameMetrics.height() + folderMetrics.height()) / 2;

  painter->setFont(nameFont);
  painter->setPen(primary);
  painter->drawText(
      QRect(textLeft, top, textWidth, nameMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
      nameMetrics.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, textWidth));
  painter->setFont(folderFont);
  painter->setPen(secondary);
  painter->drawText(QRect(textLeft, top + nameMetrics.height(), textWidth, folderMetrics.height()),
                    Qt::AlignLeft | Qt::AlignVCenter,
                    folderMetrics.elidedText(index.data(kFolderRole).toString(), Qt::ElideMiddle, textWidth));
  painter->restore();
}

QSize RecentDocumentDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
  return QSize(option.rect.width(), kIconSize + 2 * kPadding + 4);
}

}  // namespace vantry::app
