/*
 * Switches between QLabel's behaviour and a placeholder on one test, whether text() is empty, made
 * afresh in each size and paint call, so there is no flag to keep in step with setText().
 */
#include "GitKit/historyview/summary/PlaceholderLabel.h"

#include "platform/ui/appearance/SystemColors.h"

#include <QPainter>

namespace vantry {

void PlaceholderLabel::setPlaceholderText(const QString& text) {
  if (m_placeholderText == text) return;
  m_placeholderText = text;
  updateGeometry();
  update();
}

QSize PlaceholderLabel::sizeHint() const {
  const QSize own = QLabel::sizeHint();
  if (!text().isEmpty()) return own;
  const QSize placeholder = fontMetrics().size(Qt::TextSingleLine, m_placeholderText);
  // The margin counts on both sides: a margin of 4 adds 8 to the width and the height.
  return own.expandedTo(placeholder + QSize(2 * margin(), 2 * margin()));
}

QSize PlaceholderLabel::minimumSizeHint() const {
  return text().isEmpty() ? sizeHint() : QLabel::minimumSizeHint();
}

void PlaceholderLabel::paintEvent(QPaintEvent* event) {
  if (!text().isEmpty()) {
    QLabel::paintEvent(event);
    return;
  }
  QPainter painter(this);
  painter.setPen(platform::ui::SystemColors::color(platform::ui::SystemColor::tertiaryLabel));
  painter.drawText(contentsRect().adjusted(margin(), margin(), -margin(), -margin()), int(alignment()),
                   m_placeholderText);
}

}  // namespace vantry
