/*
 * Replaces QLabel's painting with text elided anew for the current width at each paint, so text()
 * keeps the full string.
 */
#include "GitKit/difftext/MiddleElidedLabel.h"

#include <QPainter>
#include <QStyle>

namespace vantry {

MiddleElidedLabel::MiddleElidedLabel(QWidget* parent) : QLabel(parent) {
  setTextFormat(Qt::PlainText);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QString MiddleElidedLabel::shownText() const {
  return fontMetrics().elidedText(text(), Qt::ElideMiddle, contentsRect().width());
}

QSize MiddleElidedLabel::minimumSizeHint() const {
  // QLabel's own minimum width would fit the whole unwrapped text and keep a layout from squeezing
  // the label.
  return QSize(fontMetrics().horizontalAdvance(QChar(0x2026)), QLabel::minimumSizeHint().height());
}

void MiddleElidedLabel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  style()->drawItemText(&painter, contentsRect(), int(alignment()), palette(), isEnabled(), shownText(),
                        foregroundRole());
}

}  // namespace vantry
