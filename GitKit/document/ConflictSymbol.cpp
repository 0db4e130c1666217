#include "GitKit/document/ConflictSymbol.h"

#include "UtilityKit/KitColors.h"
#include "platform/ui/appearance/Appearance.h"
#include "platform/ui/appearance/Icons.h"
#include "platform/ui/appearance/SystemColors.h"

#include <QPainter>

namespace vantry {

using platform::ui::SystemColor;
using platform::ui::SystemColors;

QColor ConflictSymbol::color(bool isHighlighted) {
  return isHighlighted ? SystemColors::color(SystemColor::secondaryLabel) : KitColors::conflict();
}

ConflictSymbol::Shadow ConflictSymbol::shadow(bool dark, bool isHighlighted) {
  // The offset is kept in both cases; only the light, plain symbol shows it.
  if (!dark && !isHighlighted) return {QColor::fromRgbF(0, 0, 0, 0.625f), 0.25, QPointF(0, 0.05)};
  return {QColor(Qt::transparent), 0, QPointF(0, 0.05)};
}

void ConflictSymbol::paint(QPainter& painter, const QRectF& rect, bool isHighlighted) {
  const QIcon triangle = platform::ui::Icons::icon(QString::fromLatin1(symbolName()));
  const Shadow under = shadow(platform::ui::Appearance::shared().isDark(), isHighlighted);
  if (under.color.alpha() > 0) {
    // A blur this small is a quarter-point halo: the mask drawn around the
    // symbol at the blur radius.
    for (const QPointF step : {QPointF(-1, 0), QPointF(1, 0), QPointF(0, -1), QPointF(0, 1)})
      platform::ui::Icons::drawTinted(painter, rect.translated(under.offset + step * under.radius), triangle,
                                      under.color);
  }
  platform::ui::Icons::drawTinted(painter, rect, triangle, color(isHighlighted));
}

}  // namespace vantry
