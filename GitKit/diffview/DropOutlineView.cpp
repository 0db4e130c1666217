/*
 * Strokes a dashed, rounded outline whose measures follow the widget's size and whose dashes are
 * stretched to fit the frame. paintEvent() works out the measures, frame, dash pattern and colour
 * afresh from the current size, parent and palette, so no drawing state is kept that could go
 * stale.
 */
#include "GitKit/diffview/DropOutlineView.h"

#include "GitKit/diffview/DropView.h"
#include "UtilityKit/Colourway.h"
#include "platform/ui/appearance/Appearance.h"
#include "platform/ui/appearance/SystemColors.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace vantry {

namespace {

constexpr double kLargeSide = 300;
// How far the accent moves towards black (light) or white (dark).
constexpr double kShadeLevel = 0.15;
constexpr double kStrokeAlpha = 0.5;

}  // namespace

// Both sides must reach the limit: 400 × 299 still gets the small measures.
DropOutlineView::Style DropOutlineView::style(QSizeF viewSize) {
  if (viewSize.width() >= kLargeSide && viewSize.height() >= kLargeSide) return {20, 20, 20, 40, 20};
  return {15, 10, 10, 20, 10};
}

// For a 400 × 300 frame with inset 20, dash 40 and gap 20, the perimeter is 800 + 600 − 160 =
// 1240; 1240 / 60 rounds to 21 periods, so dash and gap shrink to about 39.4 and 19.7.
std::pair<double, double> DropOutlineView::fittedDashes(QRectF frame, const Style& style) {
  const double perimeter = 2 * frame.width() + 2 * frame.height() - 8 * style.inset;
  const double period = style.dash + style.gap;
  const double periods = std::round(perimeter / period);
  // A frame hardly larger than its insets rounds to zero periods, which would make the scale below
  // a division by zero.
  if (periods <= 0) return {style.dash, style.gap};
  const double scale = perimeter / (periods * period);
  return {style.dash * scale, style.gap * scale};
}

QColor DropOutlineView::strokeColor(bool dark) {
  const QColor accent = platform::ui::SystemColors::color(platform::ui::SystemColor::controlAccent, dark);
  QColor color = ColourwayShades::blend(accent, dark ? QColor(Qt::white) : QColor(Qt::black), kShadeLevel);
  color.setAlphaF(float(kStrokeAlpha));
  return color;
}

DropOutlineView::DropOutlineView(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  hide();
}

QRectF DropOutlineView::outlineRect() const {
  if (const auto* dropView = qobject_cast<const DropView*>(parentWidget())) return dropView->outlineFrame();
  return rect();
}

void DropOutlineView::paintEvent(QPaintEvent*) {
  const Style measures = style(size());
  const QRectF frame = outlineRect();
  const auto [dash, gap] = fittedDashes(frame, measures);
  QPainterPath path;
  path.addRoundedRect(frame.adjusted(measures.inset, measures.inset, -measures.inset, -measures.inset),
                      measures.cornerRadius, measures.cornerRadius);
  QPen pen(strokeColor(platform::ui::Appearance::isDark(palette())), measures.lineWidth);
  // Flat caps end each dash at its length. Qt's default square caps add half the line width at
  // both ends, which at width 20 would close a gap of 20.
  pen.setCapStyle(Qt::FlatCap);
  // Qt counts dash lengths in line widths.
  pen.setDashPattern({dash / measures.lineWidth, gap / measures.lineWidth});
  pen.setDashOffset(0);
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.strokePath(path, pen);
}

}  // namespace vantry
