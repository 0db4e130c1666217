/*
 * Draws a folder path as a row of elements that share the widget's width and shows the hovered one
 * in full. Painting and hit testing both go through layOut(), which measures the names and lets
 * the model decide which elements shrink, so what is drawn and what the pointer meets agree. The
 * hover index in the model is the only state that changes: mouse events set or clear it and ask
 * for a repaint, and the next layout follows from it.
 */
#include "app/welcome/DirectoryStack.h"

#include "platform/ui/appearance/Appearance.h"
#include "platform/ui/appearance/Icons.h"
#include "platform/ui/appearance/SystemColors.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <limits>
#include <numeric>

namespace vantry::app {

using platform::ui::SystemColor;
using platform::ui::SystemColors;

namespace {

constexpr int kIconSide = 16;
constexpr int kChevronWidth = 3 + 8;  // leading 1, symbol 8, trailing 2
constexpr int kPadding = 6;
constexpr int kMinimumNameWidth = 12;

}  // namespace

bool DirectoryStackModel::isExpanded(int index) const {
  // A hovered element takes the expansion away from the last one, so at most one element is
  // expanded at a time.
  if (m_hoverIndex) return *m_hoverIndex == index;
  return index == int(m_names.size()) - 1;
}

double DirectoryStackModel::priority(int index) const {
  // An empty hover index equals no position, so without hovering the priority is the position
  // itself and the outermost folders shrink first.
  if (m_hoverIndex == index) return std::numeric_limits<double>::max();
  return double(index);
}

// With natural widths 60, 50, 70, minimums 39, 39, 28 and 150 pixels available, the excess is 30.
// Without hovering, the first element gives 21 and stops at 39, the second gives the remaining 9
// and ends at 41, and the last keeps 70. Spare room is not handed out, and when even the minimums
// do not fit, the sum stays above `available`. Both vectors must have the same length.
std::vector<int> DirectoryStackModel::distributeWidths(const std::vector<int>& natural,
                                                       const std::vector<int>& minimum, int available) const {
  std::vector<int> widths = natural;
  int excess = std::accumulate(widths.begin(), widths.end(), 0) - available;
  std::vector<int> order(widths.size());
  std::iota(order.begin(), order.end(), 0);
  std::ranges::stable_sort(order, [&](int a, int b) { return priority(a) < priority(b); });
  for (int index : order) {
    if (excess <= 0) break;
    const int give = std::min(excess, widths[size_t(index)] - minimum[size_t(index)]);
    widths[size_t(index)] -= give;
    excess -= give;
  }
  return widths;
}

DirectoryStack::DirectoryStack(const QStringList& names, QWidget* parent) : QWidget(parent), m_model(names) {
  // Without tracking, Qt sends move events only while a button is held, and hovering would go
  // unnoticed.
  setMouseTracking(true);
  setToolTip(m_model.toolTip());
}

int DirectoryStack::naturalWidth(int index) const {
  const bool last = index == int(m_model.names().size()) - 1;
  return kIconSide + 2 + fontMetrics().horizontalAdvance(m_model.names()[index]) + (last ? 0 : kChevronWidth);
}

DirectoryStack::Layout DirectoryStack::layOut() const {
  const int count = int(m_model.names().size());
  std::vector<int> natural;
  std::vector<int> minimum;
  for (int i = 0; i < count; ++i) {
    natural.push_back(naturalWidth(i));
    const bool last = i == count - 1;
    // Capped at the natural width: a very short name can want less than the general minimum, and a
    // minimum above it would make distributeWidths() compute a negative give and widen the
    // element.
    minimum.push_back(std::min(natural.back(), kIconSide + kMinimumNameWidth + (last ? 0 : kChevronWidth)));
  }
  const std::vector<int> widths = m_model.distributeWidths(natural, minimum, width() - 2 * kPadding);
  Layout layout;
  int x = kPadding;
  for (int i = 0; i < count; ++i) {
    layout.elements.emplace_back(x, kPadding, widths[size_t(i)], height() - 2 * kPadding);
    x += widths[size_t(i)];
  }
  return layout;
}

QSize DirectoryStack::sizeHint() const {
  int total = 0;
  for (int i = 0; i < int(m_model.names().size()); ++i) total += naturalWidth(i);
  return QSize(total + 2 * kPadding, std::max(kIconSide, fontMetrics().height()) + 2 * kPadding);
}

void DirectoryStack::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const bool dark = platform::ui::Appearance::isDark(palette());
  const Layout layout = layOut();
  const int count = int(m_model.names().size());
  for (int i = 0; i < count; ++i) {
    const QRect element = layout.elements[size_t(i)];
    painter.save();
    // An expanded name is drawn whole even where its element is too narrow; the clip keeps it off
    // the neighbours.
    painter.setClipRect(element);
    const QRectF icon(element.left(), element.center().y() - kIconSide / 2.0, kIconSide, kIconSide);
    platform::ui::Icons::drawTinted(painter, icon, platform::ui::Icons::icon(QStringLiteral("folder.fill")),
                                    SystemColors::color(SystemColor::label, dark));
    const bool last = i == count - 1;
    // At its natural width an element leaves exactly the name's advance here, since the 2
    // subtracted matches the 2 added in naturalWidth(); change them together.
    const QRect name(element.left() + kIconSide + 1, element.top(),
                     element.width() - kIconSide - 2 - (last ? 0 : kChevronWidth), element.height());
    const QString& text = m_model.names()[i];
    painter.setPen(SystemColors::color(SystemColor::label, dark));
    painter.drawText(
        name, Qt::AlignLeft | Qt::AlignVCenter,
        m_model.isExpanded(i) ? text : fontMetrics().elidedText(text, Qt::ElideMiddle, name.width()));
    if (!last) {
      // QRect::right() is left + width - 1, so the symbol starts 10 pixels before the element's
      // end: 1 into the chevron's 11, with 2 left after its 8.
      const QRectF chevron(element.right() - kChevronWidth + 2, element.center().y() - 6, 8, 12);
      platform::ui::Icons::drawTinted(painter, chevron,
                                      platform::ui::Icons::icon(QStringLiteral("chevron.right")),
                                      SystemColors::color(SystemColor::secondaryLabel, dark));
    }
    painter.restore();
  }
}

void DirectoryStack::mouseMoveEvent(QMouseEvent* event) {
  // The pointer is tested against the widths as last laid out; the new hover index moves the
  // elements only at the repaint. A pointer over the padding matches no element and keeps the
  // previous hover, which leaveEvent() clears.
  const Layout layout = layOut();
  for (int i = 0; i < int(layout.elements.size()); ++i) {
    if (layout.elements[size_t(i)].contains(event->position().toPoint()) && m_model.hoverIndex() != i) {
      m_model.setHoverIndex(i);
      update();
    }
  }
  QWidget::mouseMoveEvent(event);
}

void DirectoryStack::leaveEvent(QEvent* event) {
  m_model.setHoverIndex(std::nullopt);
  update();
  QWidget::leaveEvent(event);
}

}  // namespace vantry::app
