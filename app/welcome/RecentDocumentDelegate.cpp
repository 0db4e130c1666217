/*
 * Paints the rows of a recent-items list and reports their heights. Each row takes one of two
 * forms, chosen by whether shelfDetail() finds a saved comparison at that row: entry lines with
 * side badges, or a name above its folder. paint() and sizeHint() derive that detail separately,
 * so the spacing used in drawing and the sums in the height must be changed together. The colours
 * are picked once per row from the selection and the dark or light palette, and both forms use
 * them.
 */
#include "app/welcome/RecentDocumentDelegate.h"

#include "app/comparison/sidebar/ShelfEntryIcon.h"
#include "app/welcome/RecentDocuments.h"
#include "app/welcome/ShelfDetail.h"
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
constexpr int kBadgeSpacing = 4;

// A letter in a filled rounded square, the side badge of an entry line.
void drawBadge(QPainter& painter, const QRect& square, QChar letter, const QFont& font, const QColor& fill,
               const QColor& text) {
  painter.setPen(Qt::NoPen);
  painter.setBrush(fill);
  painter.drawRoundedRect(square, 3, 3);
  QFont bold = font;
  bold.setBold(true);
  // The letter follows the badge's size, not the list's font: a 14-pixel badge gets 10-pixel text.
  bold.setPixelSize(square.height() - 4);
  painter.setFont(bold);
  painter.setPen(text);
  painter.drawText(square, Qt::AlignCenter, QString(letter));
}

}  // namespace

RecentDocumentDelegate::RecentDocumentDelegate(const RecentDocuments& model, QObject* parent)
    : QStyledItemDelegate(parent), m_model(model) {}

std::optional<ShelfDetail> RecentDocumentDelegate::shelfDetail(const QModelIndex& index) const {
  const QList<RecentDocument>& documents = m_model.recentDocuments();
  // The view's row number indexes the model's list directly, so the two must keep the same order.
  // An invalid index has row -1; it and a row past the end fall back to the name-and-folder form.
  if (index.row() < 0 || index.row() >= documents.size()) return std::nullopt;
  const std::optional<ShelfData>& data = documents[index.row()].shelfData;
  return data ? std::optional(ShelfDetail::of(*data)) : std::nullopt;
}

// Two entry lines and a "more" line in a font 15 pixels high take 2 * 16 + 15 = 47, plus two gaps
// of 6 between the three parts: 59. No gap follows the last part, and a detail with no parts gives
// 0.
int RecentDocumentDelegate::detailHeight(const ShelfDetail& detail, const QFont& font) const {
  int height = static_cast<int>(detail.lines.size()) * kEntryLineHeight;
  if (detail.moreCount > 0) height += QFontMetrics(font).height();
  const int parts = static_cast<int>(detail.lines.size()) + (detail.moreCount > 0 ? 1 : 0);
  return height + std::max(parts - 1, 0) * kLineSpacing;
}

void RecentDocumentDelegate::paintShelfDetail(QPainter& painter, const ShelfDetail& detail, const QRect& area,
                                              const QFont& font, const QColor& primary,
                                              const QColor& secondary, const QColor& background) const {
  int top = area.top();
  const QFontMetrics metrics(font);
  for (const ShelfDetail::EntryLine& line : detail.lines) {
    int left = area.left();
    // Two pixels less than the line, and drawn one pixel down, so the badge sits centred in it.
    const int badge = kEntryLineHeight - 2;
    for (const auto& [shown, letter] :
         {std::pair{line.aBadge, QChar(u'A')}, std::pair{line.bBadge, QChar(u'B')}}) {
      // A side that is not shown takes no room, so the icon and title move left. An entry on both
      // sides gets A and then B.
      if (!shown) continue;
      // The letter takes the row's background colour, so it looks cut out of the badge, on a
      // selected row as well.
      drawBadge(painter, QRect(left, top + 1, badge, badge), letter, font, secondary, background);
      left += badge + kBadgeSpacing;
    }
    shelfEntryIcon(line.entry).paint(&painter, QRect(left, top, kEntryLineHeight, kEntryLineHeight));
    left += kEntryLineHeight + kBadgeSpacing;
    // Set again for each line, because drawBadge() leaves its bold font and its own pen on the
    // painter.
    painter.setFont(font);
    painter.setPen(primary);
    const int width = area.right() - left;
    painter.drawText(QRect(left, top, width, kEntryLineHeight), Qt::AlignLeft | Qt::AlignVCenter,
                     metrics.elidedText(line.title, Qt::ElideRight, width));
    top += kEntryLineHeight + kLineSpacing;
  }
  if (detail.moreCount > 0) {
    painter.setFont(font);
    painter.setPen(secondary);
    painter.drawText(QRect(area.left(), top, area.width(), metrics.height()),
                     Qt::AlignLeft | Qt::AlignVCenter, detail.moreText());
  }
}

void RecentDocumentDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                   const QModelIndex& index) const {
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing);
  const bool dark = platform::ui::Appearance::isDark(option.palette);
  const bool selected = option.state & QStyle::State_Selected;
  // The selection is inset 2 pixels at the top and bottom; sizeHint() adds those 4 back.
  const QRect row = option.rect.adjusted(kInset, 2, -kInset, -2);
  const QColor accent = SystemColors::color(SystemColor::controlAccent, dark);
  if (selected) {
    painter->setPen(Qt::NoPen);
    painter->setBrush(accent);
    painter->drawRoundedRect(row, 6, 6);
  }
  const QColor primary = selected ? SystemColors::color(SystemColor::selectedText, dark)
                                  : SystemColors::color(SystemColor::label, dark);
  // On the accent fill both text colours become the selected text's colour, so the secondary text
  // is told apart by its font or place alone.
  const QColor secondary = selected ? primary : SystemColors::color(SystemColor::secondaryLabel, dark);
  const QColor background = selected ? accent : option.palette.color(QPalette::Base);

  const std::optional<ShelfDetail> detail = shelfDetail(index);
  // A comparison's row can grow taller than the icon, so there the icon stays at the top beside
  // the first entry; otherwise it is centred.
  const int iconTop = detail ? row.top() + kPadding : row.center().y() - kIconSize / 2;
  const QRect iconRect(row.left() + kPadding, iconTop, kIconSize, kIconSize);
  const QIcon icon = index.data(Qt::DecorationRole).value<QIcon>();
  // Theme file icons are drawn for one background: tinted, they read in both.
  platform::ui::Icons::drawTinted(*painter, iconRect, icon, secondary);

  // QRect::right() is the last pixel inside the icon, hence the 1 before the spacing.
  const int textLeft = iconRect.right() + 1 + kSpacing;
  const int textWidth = row.right() - kPadding - textLeft;
  if (detail) {
    // The text sits a little lower than the icon's top edge.
    paintShelfDetail(*painter, *detail, QRect(textLeft, iconRect.top() + 2, textWidth, row.height()),
                     option.font, primary, secondary, background);
    // This early return needs a restore of its own to balance the save() at the start; the view
    // goes on using the same painter.
    painter->restore();
    return;
  }
  QFont nameFont = option.font;
  nameFont.setWeight(QFont::DemiBold);
  QFont folderFont = option.font;
  folderFont.setPointSizeF(option.font.pointSizeF() - 1);
  const QFontMetrics nameMetrics(nameFont);
  const QFontMetrics folderMetrics(folderFont);
  // Centres the name and folder lines as one block, using the heights of their own fonts.
  const int top = row.center().y() - (nameMetrics.height() + folderMetrics.height()) / 2;

  painter->setFont(nameFont);
  painter->setPen(primary);
  painter->drawText(
      QRect(textLeft, top, textWidth, nameMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
      nameMetrics.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, textWidth));
  painter->setFont(folderFont);
  painter->setPen(secondary);
  // Elided in the middle, so that both the start of the path and its innermost folder stay
  // readable.
  painter->drawText(QRect(textLeft, top + nameMetrics.height(), textWidth, folderMetrics.height()),
                    Qt::AlignLeft | Qt::AlignVCenter,
                    folderMetrics.elidedText(index.data(kFolderRole).toString(), Qt::ElideMiddle, textWidth));
  painter->restore();
}

QSize RecentDocumentDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
  // The icon sets the least height: 40 + 16 + 4 = 60. A detail 59 high counts as 61, with the 2
  // pixels its text sits below the icon's top, and gives a row of 81.
  int content = kIconSize;
  if (const std::optional<ShelfDetail> detail = shelfDetail(index))
    content = std::max(content, 2 + detailHeight(*detail, option.font));
  return QSize(option.rect.width(), content + 2 * kPadding + 4);
}

}  // namespace vantry::app
