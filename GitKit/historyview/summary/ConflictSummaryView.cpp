/*
 * Paints a rounded card from a fill, a border colour and a border width, and repaints when one of
 * them is set.
 */
#include "GitKit/historyview/summary/ConflictSummaryView.h"

#include <QPainter>
#include <QPainterPath>

namespace vantry {

ConflictSummaryView::ConflictSummaryView(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_NoSystemBackground);
}

void ConflictSummaryView::setColors(const QColor& fill, const QColor& border) {
  m_fill = fill;
  m_border = border;
  update();
}

void ConflictSummaryView::setBorderWidth(double width) {
  m_borderWidth = width;
  update();
}

void ConflictSummaryView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // A stroke is centred on its path, so half its width would fall outside: a border of 1 needs an
  // inset of 0.5. With width 0 the fill reaches the edges.
  const double inset = m_borderWidth / 2;
  QPainterPath box;
  box.addRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), kCornerRadius, kCornerRadius);
  painter.fillPath(box, m_fill);
  if (m_borderWidth > 0) painter.strokePath(box, QPen(m_border, m_borderWidth));
}

}  // namespace vantry
