#include "app/repository/ConflictListStyle.h"

#include "platform/ui/appearance/Icons.h"

#include <QApplication>
#include <QPainter>

namespace vantry {

namespace {

// The platform's sizes of its text styles, in points, where the body is 13.
double pointsOf(ConflictListTextStyle style) {
  switch (style) {
    case ConflictListTextStyle::largeTitle:
      return 26;
    case ConflictListTextStyle::title:
      return 22;
    case ConflictListTextStyle::title2:
      return 17;
    case ConflictListTextStyle::title3:
      return 15;
    case ConflictListTextStyle::headline:
    case ConflictListTextStyle::body:
      return 13;
    case ConflictListTextStyle::callout:
      return 12;
  }
  return 13;
}

}  // namespace

QFont conflictListFont(double points, QFont::Weight weight) {
  QFont font = QApplication::font();
  const double body = font.pointSizeF() > 0 ? font.pointSizeF() : 13;
  font.setPointSizeF(body * points / 13.0);
  font.setWeight(weight);
  return font;
}

QFont conflictListFont(ConflictListTextStyle style) {
  return conflictListFont(pointsOf(style),
                          style == ConflictListTextStyle::headline ? QFont::DemiBold : QFont::Normal);
}

QPixmap conflictListSymbolPixmap(const QString& symbol, int pixels, const QColor& colour) {
  const QIcon icon = platform::ui::Icons::icon(symbol);
  if (icon.isNull() || pixels <= 0) return {};
  QPixmap pixmap(pixels, pixels);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  platform::ui::Icons::drawTinted(painter, QRectF(0, 0, pixels, pixels), icon, colour);
  return pixmap;
}

}  // namespace vantry
