/*
 * Sizes the block between hunks and paints its rule. rule() works out the geometry and colours
 * without painting, and drawBackground() turns them into a gradient fill.
 */
#include "GitKit/difftext/InterHunkTableBlock.h"

#include "GitCore/git/Preferences.h"

#include <QLinearGradient>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace vantry {

namespace {

constexpr double kRuleInset = 20;  // points, left and right
constexpr double kUnwrappedWidth = 100000;

QColor white(double level, double alpha) {
  return QColor::fromRgbF(float(level), float(level), float(level), float(alpha));
}

}  // namespace

InterHunkTableBlock::InterHunkTableBlock() {
  if (Preferences::wrapLines()) {
    setContentWidth(100, ValueType::percentage);
  } else {
    setContentWidth(kUnwrappedWidth, ValueType::absolute);
  }
  setHeight(60);
}

InterHunkTableBlock::Rule InterHunkTableBlock::rule(const QRectF& blockBounds, bool isLight) {
  const QRectF inset = blockBounds.adjusted(kRuleInset, 0, -kRuleInset, 0);
  const double alpha = isLight ? 1.0 : 0.15;
  const QColor edge = white(isLight ? 0.7 : 1.0, alpha);
  const QColor far = white(isLight ? 1.0 : 0.7, alpha);
  // std::round rounds halves away from zero.
  const double y = std::round(inset.y() + (inset.height() - 1) / 2 + 7.5);
  const double w = inset.width();
  // The edge colour holds for the first 40 points: a rule 400 wide has its second stop at 0.1.
  return {QRectF(inset.x(), y, w, 1.0),
          {{{0.0, edge}, {w > 0 ? 40 / w : 0.0, edge}, {0.75, white(0.85, alpha)}, {1.0, far}}}};
}

void InterHunkTableBlock::drawBackground(QPainter& painter, const QRectF& blockBounds, bool isLight) const {
  const Rule line = rule(blockBounds, isLight);
  // A block no wider than the two insets, 40 points together, has no room for a rule.
  if (line.rect.width() <= 0) return;
  QLinearGradient gradient(line.rect.topLeft(), line.rect.topRight());
  // A rule narrower than 40 points puts its second stop above 1, a position QGradient rejects,
  // hence the clamp.
  for (const auto& [position, colour] : line.stops)
    gradient.setColorAt(std::clamp(position, 0.0, 1.0), colour);
  painter.fillRect(line.rect, gradient);
}

}  // namespace vantry
