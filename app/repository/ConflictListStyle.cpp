#include "app/repository/ConflictListStyle.h"

#include "platform/ui/appearance/Icons.h"

#include <QApplication>
#include <QHash>
#include <QIcon>
#include <QPainter>

#include <algorithm>
#include <cmath>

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

QPixmap conflictListSymbolPixmap(const QString& symbol, int pixels, const QColor& colour,
                                 qreal devicePixelRatio) {
  if (pixels <= 0) return {};
  // Every row of a long conflict list draws the same few symbols again on
  // each change; rendering a symbol's picture costs far more than a look-up.
  // The icon theme is part of the key, as it decides the picture. Main
  // thread only, as pixmaps are.
  static QHash<QString, QPixmap> drawn;
  const qreal ratio = std::max<qreal>(devicePixelRatio, 1);
  const QString key = QStringLiteral("%1|%2|%3|%4|%5")
                          .arg(symbol)
                          .arg(pixels)
                          .arg(quint64(colour.rgba64()), 0, 16)
                          .arg(QIcon::themeName())
                          .arg(ratio);
  if (const auto found = drawn.constFind(key); found != drawn.constEnd()) return *found;
  const QIcon icon = platform::ui::Icons::icon(symbol);
  QPixmap pixmap;
  if (!icon.isNull()) {
    const int devicePixels = int(std::ceil(pixels * ratio));
    pixmap = QPixmap(devicePixels, devicePixels);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    platform::ui::Icons::drawTinted(painter, QRectF(0, 0, pixels, pixels), icon, colour);
  }
  // The symbols, sizes and colours of the interface are few; a bound keeps
  // a long session of appearance switches from growing the cache.
  constexpr qsizetype kMostPixmaps = 256;
  if (drawn.size() >= kMostPixmaps) drawn.clear();
  drawn.insert(key, pixmap);
  return pixmap;
}

}  // namespace vantry
