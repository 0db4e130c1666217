/*
 * Draws one chip as a rounded fill with centred white text. The constructor settles the font once,
 * and size, elision and painting all use it. The fill is worked out at each paint, so a highlight
 * change needs a repaint but no new layout.
 */
#include "GitKit/historyview/references/ReferenceChip.h"

#include "UtilityKit/Colourway.h"
#include "platform/ui/appearance/SystemColors.h"

#include <QApplication>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace vantry {

using platform::ui::SystemColor;
using platform::ui::SystemColors;

namespace {

// Room for the text's sides and the fill's rounded ends.
constexpr int kHorizontalPadding = 5;
constexpr int kVerticalPadding = 1;
constexpr double kCornerRadius = 4;

}  // namespace

ReferenceChip::ReferenceChip(const QString& title, const QColor& color, QFont::Weight weight, QWidget* parent)
    : QWidget(parent), m_title(title), m_color(color) {
  QFont chipFont = QApplication::font();
  // The floor of 1 matters for an application font set in pixels: pointSizeF() is then -1, and
  // setPointSizeF takes only sizes above zero.
  chipFont.setPointSizeF(std::max(1.0, chipFont.pointSizeF() - 2));
  chipFont.setWeight(weight);
  setFont(chipFont);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void ReferenceChip::setHighlighted(bool highlighted) {
  if (highlighted == m_highlighted) return;
  m_highlighted = highlighted;
  update();
}

// The highlight replaces the chip's own colour, and an invalid colour falls back to grey. Either
// base is then blended by 0.1 with the text background.
QColor ReferenceChip::fillColor() const {
  const QColor base =
      m_highlighted ? ColourwayShades::blend(SystemColors::color(SystemColor::controlAccent), Qt::black, 0.4)
                    : (m_color.isValid() ? m_color : SystemColors::color(SystemColor::systemGray));
  return ColourwayShades::blend(base, SystemColors::color(SystemColor::textBackground), 0.1);
}

QSize ReferenceChip::sizeHint() const {
  // Rounded up: a width rounded down is narrower than the text, which the
  // chip then cuts short.
  const int textWidth = int(std::ceil(QFontMetricsF(font()).horizontalAdvance(m_title)));
  // A text 12.3 wide gives 13 + 2 * 5 = 23, raised to 25; one 30.2 wide gives 31 + 10 = 41.
  return {std::max(kMinimumWidth, textWidth + 2 * kHorizontalPadding),
          QFontMetrics(font()).height() + 2 * kVerticalPadding};
}

QString ReferenceChip::shownTitle() const {
  // Takes off the same padding that sizeHint adds, so a chip at its natural width has room for the
  // whole title.
  return QFontMetrics(font()).elidedText(m_title, Qt::ElideRight, width() - 2 * kHorizontalPadding);
}

void ReferenceChip::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath shape;
  shape.addRoundedRect(QRectF(rect()), kCornerRadius, kCornerRadius);
  painter.fillPath(shape, fillColor());
  painter.setPen(Qt::white);
  painter.drawText(rect().adjusted(kHorizontalPadding, 0, -kHorizontalPadding, 0), Qt::AlignCenter,
                   shownTitle());
}

}  // namespace vantry
