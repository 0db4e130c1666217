/*
 * Paints a shelf row from the data roles of its index and measures it for the list. paint() takes
 * the gap and the margins off the item's rectangle, then draws the icon, the texts and last the
 * badge, which may therefore cover the icon's corner. sizeHint() adds up the same fonts, margins
 * and gap, so a change to the layout in one must be made in the other.
 */
#include "app/comparison/sidebar/ShelfEntryRowDelegate.h"

#include "UtilityKit/KitColors.h"
#include "app/comparison/sidebar/ShelfSidebarController.h"
#include "platform/ui/appearance/Appearance.h"
#include "platform/ui/appearance/Icons.h"
#include "platform/ui/appearance/SystemColors.h"

#include <QPainter>

namespace vantry::app {

using platform::ui::Icons;
using platform::ui::SystemColor;
using platform::ui::SystemColors;

namespace {

constexpr qreal kIconShadowOpacity = 0.33;
constexpr qreal kBadgeShadowOpacity = 0.625;
constexpr qreal kBadgeShadowSpread = 0.5;  // pixels around the badge

// The letter of a badge symbol is cut out of its square; white behind the
// square's inside shows the letter white on the side's colour. On the
// symbols' 16-unit grid the square's inside starts 3 units in.
constexpr qreal kLetterInset = 3.0 / 16.0;

// The icon's shape filled with one colour, rendered at the device's pixel ratio so that it matches
// the icon drawn over it.
QPixmap silhouette(const QIcon& icon, const QSize& size, qreal ratio, const QColor& colour) {
  return Icons::tinted(icon.pixmap(size, ratio), colour);
}

// One lettered square of a badge. A badge has two of them when the entry is both sides, and they
// are painted in list order.
struct BadgePart {
  QString symbol;
  QColor colour;
  QRectF rect;
};

std::vector<BadgePart> badgeParts(const QRect& row, ShelfEntrySide side) {
  const QPointF corner = row.topLeft();
  const QString a = QStringLiteral("a.square.fill");
  const QString b = QStringLiteral("b.square.fill");
  const qreal size = ShelfEntryRowDelegate::kBadgeSize;
  const qreal both = ShelfEntryRowDelegate::kBothBadgeSize;
  switch (side) {
    case ShelfEntrySide::a:
      return {{a, KitColors::commitA(), QRectF(corner, QSizeF(size, size))}};
    case ShelfEntrySide::b:
      return {{b, KitColors::commitB(), QRectF(corner, QSizeF(size, size))}};
    // B comes second and so lies over A. With the corner at 0, A spans 0 to 18 and B 8 to 26 in
    // both directions.
    case ShelfEntrySide::both: {
      const QPointF offset(ShelfEntryRowDelegate::kBothBadgeOffset, ShelfEntryRowDelegate::kBothBadgeOffset);
      return {{a, KitColors::commitA(), QRectF(corner, QSizeF(both, both))},
              {b, KitColors::commitB(), QRectF(corner + offset, QSizeF(both, both))}};
    }
  }
  // Reached by a number outside the enum, which the cast from model data in paint() would let
  // through; no badge is drawn then.
  return {};
}

}  // namespace

QRect ShelfEntryRowDelegate::rowRect(const QRect& itemRect) {
  // The bottom takes what the halved gap leaves, so an odd gap stays whole: 10 splits into 5 and
  // 5, 11 would split into 5 and 6.
  return itemRect.adjusted(0, kRowGap / 2, 0, -(kRowGap - kRowGap / 2));
}

QFont ShelfEntryRowDelegate::titleFont(const QFont& base) {
  QFont font = base;
  font.setWeight(QFont::DemiBold);
  return font;
}

QFont ShelfEntryRowDelegate::subtitleFont(const QFont& base) {
  QFont font = base;
  font.setPointSizeF(base.pointSizeF() - 1);
  return font;
}

void ShelfEntryRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                  const QModelIndex& index) const {
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing);
  painter->setRenderHint(QPainter::SmoothPixmapTransform);
  const QRect row = rowRect(option.rect);
  const QRect content = row.adjusted(kMargin, kMargin, -kMargin, -kMargin);
  const QRect icon(content.left(), content.center().y() - kIconSize / 2, kIconSize, kIconSize);
  drawIcon(*painter, icon, index.data(Qt::DecorationRole).value<QIcon>());
  const QRect texts = content.adjusted(kIconSize + kSpacing, 0, 0, 0);
  drawTexts(*painter, texts, option, index.data(Qt::DisplayRole).toString(),
            index.data(ShelfSidebarController::kSubtitleRole).toString());
  const QVariant side = index.data(ShelfSidebarController::kSideRole);
  // The role holds the enum's number, and no value at all for an entry that is not being compared,
  // which gets no badge.
  if (side.isValid()) drawBadge(*painter, row, ShelfEntrySide(side.toInt()));
  painter->restore();
}

void ShelfEntryRowDelegate::drawIcon(QPainter& painter, const QRect& rect, const QIcon& icon) {
  const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
  // A soft shadow of about a pixel all round, in four faint offset copies.
  const QPixmap shadow =
      silhouette(icon, rect.size(), ratio, QColor::fromRgbF(0, 0, 0, float(kIconShadowOpacity / 2)));
  // The copies overlap nearly everywhere, which is why each has only half the opacity: two at
  // 0.165 add up to about 0.30. The icon painted afterwards covers the middle and leaves the soft
  // rim.
  for (const QPointF offset : {QPointF(-0.5, 0), QPointF(0.5, 0), QPointF(0, -0.5), QPointF(0, 0.5)})
    painter.drawPixmap(QRectF(rect).translated(offset), shadow, QRectF());
  icon.paint(&painter, rect);
}

void ShelfEntryRowDelegate::drawTexts(QPainter& painter, const QRect& rect,
                                      const QStyleOptionViewItem& option, const QString& title,
                                      const QString& subtitle) {
  const bool dark = platform::ui::Appearance::isDark(option.palette);
  const QFont titleLineFont = titleFont(option.font);
  const QFont subtitleLineFont = subtitleFont(option.font);
  const QFontMetrics titleMetrics(titleLineFont);
  const QFontMetrics subtitleMetrics(subtitleLineFont);
  // QRect::center() rounds down for an even height, hence the added 1. For a rectangle from 0 to
  // 31 the centre is 15, and texts of 17 and 15 start at 16 - 16 = 0, filling it exactly.
  const int top = rect.center().y() + 1 - (titleMetrics.height() + subtitleMetrics.height()) / 2;
  // A very narrow list leaves less than nothing beside the icon; zero keeps the rectangles and the
  // eliding valid.
  const int width = std::max(rect.width(), 0);
  painter.setFont(titleLineFont);
  painter.setPen(SystemColors::color(SystemColor::label, dark));
  painter.drawText(QRect(rect.left(), top, width, titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                   titleMetrics.elidedText(title, Qt::ElideRight, width));
  painter.setFont(subtitleLineFont);
  painter.setPen(SystemColors::color(SystemColor::secondaryLabel, dark));
  // One line: a clipping's detail may hold line breaks.
  QString line = subtitle;
  // The detail is then elided in the middle, so a long one keeps both its start and its end in
  // view, while the title loses its end.
  line.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
  painter.drawText(QRect(rect.left(), top + titleMetrics.height(), width, subtitleMetrics.height()),
                   Qt::AlignLeft | Qt::AlignVCenter,
                   subtitleMetrics.elidedText(line, Qt::ElideMiddle, width));
}

void ShelfEntryRowDelegate::drawBadge(QPainter& painter, const QRect& row, ShelfEntrySide side) {
  const std::vector<BadgePart> parts = badgeParts(row, side);
  // The shadow is the symbol itself in translucent black, half a pixel larger at the top and sides
  // and a whole pixel at the bottom, so that it seems to fall downwards.
  const QColor shadow = QColor::fromRgbF(0, 0, 0, float(kBadgeShadowOpacity));
  // One shadow under the whole badge: B's must not fall on A.
  for (const BadgePart& part : parts)
    Icons::drawTinted(painter,
                      part.rect.adjusted(-kBadgeShadowSpread, -kBadgeShadowSpread, kBadgeShadowSpread,
                                         kBadgeShadowSpread * 2),
                      Icons::icon(part.symbol), shadow);
  for (const BadgePart& part : parts) {
    // Scales with the badge: 3.75 for a width of 20, 3.375 for 18. A smaller inset could let white
    // show at the square's rounded corners.
    const qreal inset = part.rect.width() * kLetterInset;
    painter.fillRect(part.rect.adjusted(inset, inset, -inset, -inset), Qt::white);
    Icons::drawTinted(painter, part.rect, Icons::icon(part.symbol), part.colour);
  }
}

QSize ShelfEntryRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
  const int texts =
      QFontMetrics(titleFont(option.font)).height() + QFontMetrics(subtitleFont(option.font)).height();
  // With texts 30 high the icon decides: 32 + 12 + 10 = 54, of which paint() has 44 for the row
  // and 32 for its content. Taller texts make the row grow instead.
  return QSize(option.rect.width(), std::max(kIconSize, texts) + 2 * kMargin + kRowGap);
}

}  // namespace vantry::app
