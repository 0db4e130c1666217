/*
 * Works out the colours, size and drawing of a chip that its row paints. The row sets the geometry
 * before it calls paint, which draws nothing while that is empty. naturalSize and paint share the
 * font and inner margin, so the two must change together or titles are cut at their natural width.
 */
#include "GitKit/historyview/references/ReferenceLabel.h"

#include "platform/ui/appearance/Appearance.h"

#include <QApplication>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace vantry {

namespace {

constexpr double kCornerRadius = 4;

bool currentlyDark() { return platform::ui::Appearance::isDark(QApplication::palette()); }

}  // namespace

// The tooltip is copied from m_data because data has been moved from by then; this relies on
// m_data being declared before m_toolTip.
ReferenceLabel::ReferenceLabel(ReferenceData data) : m_data(std::move(data)), m_toolTip(m_data.title) {}

QColor ReferenceLabel::backgroundColour() const {
  const bool dark = currentlyDark();
  // The highlight fill is translucent, so what the row drew beneath shows through.
  if (m_highlighted) return QColor::fromRgbF(0.175f, 0.175f, 0.175f, dark ? 0.575f : 0.625f);
  // Without a colour function the chip stays unfilled; calling an empty std::function would throw.
  return m_data.colour ? m_data.colour(dark) : QColor(Qt::transparent);
}

QColor ReferenceLabel::textColour() const { return m_highlighted ? QColor(Qt::white) : m_data.foreground; }

QColor ReferenceLabel::borderColour() const {
  return m_data.hasBorder && !m_highlighted ? m_data.foreground : QColor(Qt::transparent);
}

QFont ReferenceLabel::chipFont(QFont::Weight weight) {
  // The callout text style: a point below the body text.
  QFont callout = QApplication::font();
  // The floor of 1 keeps the size valid when the application font is set in pixels and
  // pointSizeF() gives -1.
  callout.setPointSizeF(std::max(1.0, callout.pointSizeF() - 1));
  callout.setWeight(weight);
  return callout;
}

QSize ReferenceLabel::naturalSize(const ReferenceData& data) {
  // Rounded up: a width rounded down is narrower than the text, which the
  // chip then cuts short.
  const QFont font = chipFont(data.weight);
  const int textWidth = int(std::ceil(QFontMetricsF(font).horizontalAdvance(data.title)));
  return {textWidth + 2 * kInnerMargin, QFontMetrics(font).height()};
}

void ReferenceLabel::paint(QPainter& painter) const {
  if (m_geometry.isEmpty()) return;
  painter.save();
  painter.setClipRect(m_geometry);
  painter.setRenderHint(QPainter::Antialiasing);
  // Moved in by half a unit, so the outline, 1 wide, lies inside the clip instead of losing its
  // outer half: a geometry 40 wide gives a path 39 wide.
  const QRectF shape = QRectF(m_geometry).adjusted(0.5, 0.5, -0.5, -0.5);
  QPainterPath path;
  path.addRoundedRect(shape, kCornerRadius, kCornerRadius);
  painter.fillPath(path, backgroundColour());
  if (m_data.hasBorder) painter.strokePath(path, QPen(borderColour(), 1));
  const QFont font = chipFont(m_data.weight);
  painter.setFont(font);
  painter.setPen(textColour());
  const QRect textRect = m_geometry.adjusted(kInnerMargin, 0, -kInnerMargin, 0);
  painter.drawText(
      textRect, Qt::AlignVCenter | Qt::AlignLeft,
      QFontMetrics(font, painter.device()).elidedText(m_data.title, Qt::ElideRight, textRect.width()));
  painter.restore();
}

}  // namespace vantry
