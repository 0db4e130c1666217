/*
 * Chooses how a change type is drawn by combining the symbol names and colours of DeltaTypeStyle
 * with the separate painting of ConflictSymbol. Layout code can ask size for the square and then
 * hand a rectangle to paint; both treat types without a symbol as nothing to draw.
 */
#include "GitKit/document/DeltaTypeImage.h"

#include "GitKit/document/ChangeSymbols.h"
#include "GitKit/document/ConflictSymbol.h"
#include "GitKit/document/DeltaTypeStyle.h"
#include "platform/ui/appearance/Icons.h"
#include "platform/ui/appearance/SystemColors.h"

#include <QFontInfo>
#include <QGuiApplication>
#include <QHash>
#include <QPainter>

#include <cmath>

namespace vantry {

QPixmap DeltaTypeImage::image(DeltaType type) {
  const std::optional<QString> symbol = DeltaTypeStyle::symbolName(type);
  if (!symbol) return {};
  static QHash<QString, QPixmap> registry;
  const QString name = QStringLiteral("com.quendar.GitKit.DeltaTypeSymbol.") + *symbol;
  // The key carries no size, so a pixmap keeps the font size of the call that made it.
  if (const auto found = registry.constFind(name); found != registry.constEnd()) return *found;
  const QIcon icon = ChangeSymbols::icon(*symbol);
  if (icon.isNull()) return {};
  const int side = QFontInfo(QGuiApplication::font()).pixelSize();
  const QPixmap made = icon.pixmap(QSize(side, side));
  // A failed pixmap is not stored, so the next call tries again.
  if (made.isNull()) return {};
  registry.insert(name, made);
  return made;
}

bool DeltaTypeImage::drawsSymbol(DeltaType type) {
  // Conflicted has no symbol name in DeltaTypeStyle and must be tested apart.
  return type == DeltaType::conflicted || DeltaTypeStyle::symbolName(type).has_value();
}

QColor DeltaTypeImage::tint(DeltaType type, bool isHighlighted) {
  if (type == DeltaType::conflicted) return ConflictSymbol::color(isHighlighted);
  if (isHighlighted) return platform::ui::SystemColors::color(platform::ui::SystemColor::secondaryLabel);
  return DeltaTypeStyle::symbolColor(type);
}

QString DeltaTypeImage::helpText(DeltaType type) { return DeltaTypeStyle::shortLabel(type); }

QSizeF DeltaTypeImage::size(DeltaType type, const QFont& font) {
  if (!drawsSymbol(type)) return {};
  // Rounded to whole pixels: a 13 pixel font gives 11.05, so a side of 11.
  const double side = std::round(QFontInfo(font).pixelSize() * 0.85);
  return {side, side};
}

void DeltaTypeImage::paint(QPainter& painter, const QRectF& rect, DeltaType type, bool isHighlighted) {
  if (type == DeltaType::conflicted) {
    ConflictSymbol::paint(painter, rect, isHighlighted);
    return;
  }
  const std::optional<QString> symbol = DeltaTypeStyle::symbolName(type);
  if (!symbol) return;
  platform::ui::Icons::drawTinted(painter, rect, ChangeSymbols::icon(*symbol), tint(type, isHighlighted));
}

}  // namespace vantry
