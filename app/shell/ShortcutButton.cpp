/*
 * Sizes and paints a fixed-size capsule button. sizeHint adds up padding, icon, title and shadow
 * margin, and capsuleRect takes the margin off again, so the two must agree on kShadowMargin.
 * paintEvent draws back to front within that rectangle: shadow, then capsule, then label. Colours
 * are looked up from the palette at each paint, so none are stored here.
 */
#include "app/shell/ShortcutButton.h"

#include "platform/ui/appearance/Appearance.h"
#include "platform/ui/appearance/Icons.h"
#include "platform/ui/appearance/SystemColors.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace vantry::app {

using platform::ui::SystemColor;
using platform::ui::SystemColors;

namespace {

constexpr qreal kTitlePointSize = 22;
constexpr qreal kShadowBlur = 3;
constexpr qreal kShadowOffset = 2;

QPainterPath capsulePath(const QRectF& rect) {
  QPainterPath path;
  // A corner radius of half the height turns both ends into semicircles.
  path.addRoundedRect(rect, rect.height() / 2, rect.height() / 2);
  return path;
}

}  // namespace

ShortcutButton::ShortcutButton(QWidget* parent) : QAbstractButton(parent) {
  // The pointer stays an arrow over the button, whatever lies beneath.
  setCursor(Qt::ArrowCursor);
  // Without a focus policy, a click leaves the keyboard focus where it was.
  setFocusPolicy(Qt::NoFocus);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// Shared by sizeHint and paintLabel: measuring with a different font than the one drawn would cut
// the title or leave a gap.
QFont ShortcutButton::titleFont() const {
  QFont title = font();
  title.setPointSizeF(kTitlePointSize);
  title.setWeight(QFont::DemiBold);
  return title;
}

QSize ShortcutButton::sizeHint() const {
  const int titleWidth = QFontMetrics(titleFont()).horizontalAdvance(text());
  // The spacing counts only between an icon and a title. With an icon and a title 100 wide this is
  // 24 + 8 = 32, and the hint becomes 40 + 32 + 100 + 12 = 184 by 62.
  const int iconWidth = icon().isNull() ? 0 : kIconSize + (text().isEmpty() ? 0 : kIconSpacing);
  return QSize(2 * kHorizontalPadding + iconWidth + titleWidth + 2 * kShadowMargin,
               kCapsuleHeight + 2 * kShadowMargin);
}

QRectF ShortcutButton::capsuleRect() const {
  return QRectF(rect()).adjusted(kShadowMargin, kShadowMargin, -kShadowMargin, -kShadowMargin);
}

QColor ShortcutButton::fillColour() const {
  const bool dark = platform::ui::Appearance::isDark(palette());
  const QColor fill = SystemColors::color(SystemColor::textBackground, dark);
  if (!isDown()) return fill;
  // The factors are percentages: 160 multiplies the brightness by 1.6, and 115 divides it by 1.15.
  return dark ? fill.lighter(160) : fill.darker(115);
}

void ShortcutButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF capsule = capsuleRect();
  paintShadow(painter, capsule);
  paintCapsule(painter, capsule);
  paintLabel(painter, capsule);
}

void ShortcutButton::paintShadow(QPainter& painter, const QRectF& capsule) const {
  // Black at half opacity, spread over the blur radius in fading rings.
  painter.setPen(Qt::NoPen);
  // Offset 2 plus the widest ring of 3 reaches 5 below the capsule, inside the margin of 6, so the
  // widget's edge does not clip the shadow.
  const QRectF shadow = capsule.translated(0, kShadowOffset);
  const int rings = int(kShadowBlur);
  for (int ring = rings; ring >= 0; --ring) {
    QColor black(0, 0, 0);
    // Four capsules, grown by 3, 2, 1 and 0, each get alpha 0.125. The rim shows one layer; where
    // all four overlap they add up to about 0.41.
    black.setAlphaF(0.5 / (rings + 1));
    painter.setBrush(black);
    painter.drawPath(capsulePath(shadow.adjusted(-ring, -ring, ring, ring)));
  }
}

void ShortcutButton::paintCapsule(QPainter& painter, const QRectF& capsule) const {
  const bool dark = platform::ui::Appearance::isDark(palette());
  painter.setBrush(fillColour());
  painter.setPen(QPen(SystemColors::color(SystemColor::separator, dark), 1));
  // The pen is centred on the path, so the half-pixel inset keeps the one-pixel outline within the
  // capsule and on whole pixels.
  painter.drawPath(capsulePath(capsule.adjusted(0.5, 0.5, -0.5, -0.5)));
}

void ShortcutButton::paintLabel(QPainter& painter, const QRectF& capsule) const {
  const bool dark = platform::ui::Appearance::isDark(palette());
  const QColor colour = SystemColors::color(SystemColor::label, dark);
  qreal x = capsule.left() + kHorizontalPadding;
  if (!icon().isNull()) {
    const QRectF iconRect(x, capsule.center().y() - kIconSize / 2.0, kIconSize, kIconSize);
    platform::ui::Icons::drawTinted(painter, iconRect, icon(), colour);
    x += kIconSize + kIconSpacing;
  }
  painter.setPen(colour);
  painter.setFont(titleFont());
  // In the 184-wide example the capsule spans 6 to 178 and x is 26 + 32 = 58, which leaves 178 -
  // 20 - 58 = 100, exactly the title's width.
  const QRectF titleRect(x, capsule.top(), capsule.right() - kHorizontalPadding - x, capsule.height());
  // The capsule is as wide as the title; eliding only guards a cut panel.
  const QString shown =
      QFontMetrics(titleFont()).elidedText(text(), Qt::ElideRight, int(std::ceil(titleRect.width())));
  painter.drawText(titleRect, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, shown);
}

}  // namespace vantry::app
