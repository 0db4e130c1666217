/*
 * Draws a local file's path as a row of names with chevrons between them. `setUrl` stores the only
 * state, and `components` derives the names from it afresh for both measuring and painting.
 * `sizeHint` and `paintEvent` must use the same font and chevron width, or the drawn row would not
 * fit the size asked for.
 */
#include "app/shelf/ComparisonPathControl.h"

#include "platform/ui/appearance/Icons.h"
#include "platform/ui/appearance/SystemColors.h"

#include <QPainter>
#include <QPainterPath>

namespace vantry::app {

namespace {

constexpr int kChevronWidth = 12;  // px, the separator after each folder

}  // namespace

ComparisonPathControl::ComparisonPathControl(QWidget* parent) : QWidget(parent) {
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  setVisible(false);
}

void ComparisonPathControl::setUrl(const QUrl& url) {
  // A URL that is not a local file is stored as empty, which also clears the tooltip and hides the
  // control.
  m_url = url.isLocalFile() ? url : QUrl();
  setToolTip(m_url.toLocalFile());
  setVisible(!m_url.isEmpty());
  updateGeometry();
  update();
}

QStringList ComparisonPathControl::components() const {
  if (m_url.isEmpty()) return {};
  // Splitting drops the empty part before the leading slash, so the root is put back by hand:
  // /work/a.c gives "/", "work", "a.c".
  QStringList parts = m_url.toLocalFile().split(QLatin1Char('/'), Qt::SkipEmptyParts);
  parts.prepend(QStringLiteral("/"));
  return parts;
}

QSize ComparisonPathControl::sizeHint() const {
  const QFontMetrics metrics(font());
  int width = 0;
  // Counts a chevron after the last name too; `paintEvent` takes that one off again.
  for (const QString& part : components()) width += metrics.horizontalAdvance(part) + kChevronWidth;
  return {width, metrics.height() + 4};
}

// A width of 0 lets the layout squeeze the control, since painting copes with any width.
QSize ComparisonPathControl::minimumSizeHint() const { return {0, QFontMetrics(font()).height() + 4}; }

void ComparisonPathControl::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QStringList parts = components();
  const QFontMetrics metrics(font());
  // When the heading is narrow the folders nearest the root give way first.
  int needed = sizeHint().width() - kChevronWidth;
  qsizetype first = 0;
  // With names 5, 30 and 40 px wide, 99 px are needed. In 60 px the first goes (82 left), then the
  // second (40 left). The last name is never dropped.
  while (needed > width() && first + 1 < parts.size())
    needed -= metrics.horizontalAdvance(parts[first++]) + kChevronWidth;
  int x = 0;
  const QColor text = platform::ui::SystemColors::color(platform::ui::SystemColor::label);
  const QColor chevron = platform::ui::SystemColors::color(platform::ui::SystemColor::secondaryLabel);
  for (qsizetype index = first; index < parts.size(); ++index) {
    const int advance = metrics.horizontalAdvance(parts[index]);
    painter.setPen(text);
    // A file name wider than the control is cut off at its right edge.
    painter.drawText(QRect(x, 0, std::min(advance, width() - x), height()), Qt::AlignVCenter | Qt::AlignLeft,
                     parts[index]);
    x += advance;
    if (index + 1 == parts.size()) break;
    QPainterPath path;
    const double middle = height() / 2.0;
    // The chevron spans the middle 4 px of its 12, leaving 4 px free on either side.
    path.moveTo(x + 4, middle - 4);
    path.lineTo(x + 8, middle);
    path.lineTo(x + 4, middle + 4);
    painter.setPen(QPen(chevron, 1.0));
    painter.drawPath(path);
    x += kChevronWidth;
  }
}

}  // namespace vantry::app
