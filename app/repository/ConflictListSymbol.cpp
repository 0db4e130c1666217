/*
 * Draws a tinted filled triangle centred in a widget that asks for just the square it fills. The
 * colour is looked up at each paint, so none is stored that could go stale.
 */
#include "app/repository/ConflictListSymbol.h"

#include "UtilityKit/KitColors.h"
#include "platform/ui/appearance/Icons.h"
#include "platform/ui/appearance/SystemColors.h"

#include <QPainter>

namespace vantry {

ConflictListSymbol::ConflictListSymbol(int pixels, QWidget* parent) : QWidget(parent), m_pixels(pixels) {
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void ConflictListSymbol::setHighlighted(bool highlighted) {
  if (highlighted == m_highlighted) return;
  m_highlighted = highlighted;
  update();
}

void ConflictListSymbol::setPixels(int pixels) {
  if (pixels == m_pixels) return;
  m_pixels = pixels;
  // The size hints come from m_pixels, so the layout has to be told as well as the painter.
  updateGeometry();
  update();
}

QColor ConflictListSymbol::colour() const {
  return m_highlighted ? platform::ui::SystemColors::color(platform::ui::SystemColor::secondaryLabel)
                       : KitColors::conflict();
}

void ConflictListSymbol::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // Centred in any size: 20 pixels in a 48 by 30 widget start at (14, 5).
  const QRectF square((width() - m_pixels) / 2.0, (height() - m_pixels) / 2.0, m_pixels, m_pixels);
  platform::ui::Icons::drawTinted(painter, square, platform::ui::Icons::icon(QStringLiteral("triangle.fill")),
                                  colour());
}

}  // namespace vantry
