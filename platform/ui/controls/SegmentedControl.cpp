/*
 * Draws a row of joined segments and turns mouse clicks into selection changes. A press stores the
 * segment in m_pressed, and a release over the same segment calls click, which applies the
 * tracking mode through setSelected and then emits activated. Painting, hit testing and the size
 * hint all take their widths from segmentWidth, so they agree on where a segment lies. The segment
 * count has to be set before labels, icons or states, because those setters throw on an index that
 * has no segment.
 */
#include "platform/ui/controls/SegmentedControl.h"

#include "platform/ui/appearance/Icons.h"
#include "platform/ui/appearance/SystemColors.h"
#include "platform/ui/controls/SegmentedControlAccessible.h"

#include <QAccessible>

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

namespace platform::ui {

namespace {
constexpr int kPadding = 8;  // beside a segment's contents, in pixels
constexpr int kIconSize = 16;
constexpr double kRadius = 5.0;
}  // namespace

SegmentedControl::SegmentedControl(QWidget* parent) : QWidget(parent) {
  // The static is initialised by the first control created, so the factory is registered once and
  // serves later controls too.
  static const bool installed = [] {
    QAccessible::installFactory(&SegmentedControlAccessible::create);
    return true;
  }();
  Q_UNUSED(installed);
  // A layout keeps the control at its sizeHint, so whatever changes a width must call
  // updateGeometry.
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void SegmentedControl::setSegmentCount(int count) {
  // Segments that remain keep their contents and state; a negative count empties the control.
  m_segments.resize(size_t(std::max(0, count)));
  // selectedSegment indexes with m_lastSelected unchecked, so it must not point past the end.
  // Shrinking from 5 to 3 with segment 4 last selected resets it to -1.
  if (m_lastSelected >= count) m_lastSelected = -1;
  updateGeometry();
  update();
}

void SegmentedControl::setLabel(int segment, const QString& label) {
  m_segments.at(size_t(segment)).label = label;
  updateGeometry();
  update();
}

void SegmentedControl::setIcon(int segment, const QIcon& icon, IconRendering rendering) {
  m_segments.at(size_t(segment)).icon = icon;
  m_segments.at(size_t(segment)).rendering = rendering;
  updateGeometry();
  update();
}

void SegmentedControl::setToolTip(int segment, const QString& toolTip) {
  m_segments.at(size_t(segment)).toolTip = toolTip;
}

void SegmentedControl::setAccessibleName(int segment, const QString& name) {
  m_segments.at(size_t(segment)).accessibleName = name;
  // Without an active assistive client there is no one to tell, and no interfaces are built for
  // it.
  if (QAccessible::isActive()) {
    if (QAccessibleInterface* control = QAccessible::queryAccessibleInterface(this)) {
      QAccessibleEvent changed(control->child(segment), QAccessible::NameChanged);
      if (changed.accessibleInterface()) QAccessible::updateAccessibility(&changed);
    }
  }
}

QString SegmentedControl::segmentAccessibleName(int segment) const {
  const Segment& chosen = m_segments.at(size_t(segment));
  return chosen.accessibleName.isEmpty() ? chosen.label : chosen.accessibleName;
}

void SegmentedControl::setSegmentWidth(int segment, int width) {
  m_segments.at(size_t(segment)).width = std::max(0, width);
  updateGeometry();
  update();
}

void SegmentedControl::setSegmentEnabled(int segment, bool enabled) {
  m_segments.at(size_t(segment)).enabled = enabled;
  update();
}

// Emits no signal, so code can set the selection without triggering handlers of activated; only
// click emits it.
void SegmentedControl::setSelected(int segment, bool selected) {
  if (selected && m_mode == TrackingMode::selectOne)
    for (Segment& other : m_segments) other.selected = false;
  m_segments.at(size_t(segment)).selected = selected;
  if (selected)
    m_lastSelected = segment;
  else if (m_lastSelected == segment)
    m_lastSelected = -1;
  update();
}

int SegmentedControl::selectedSegment() const {
  if (m_lastSelected >= 0 && m_segments[size_t(m_lastSelected)].selected) return m_lastSelected;
  // Reached when the last selected segment was switched off. With 0, 2 and 3 selected in that
  // order, deselecting 3 leaves no last one, and the answer is the lowest still selected, 0.
  for (int index = 0; index < segmentCount(); ++index)
    if (m_segments[size_t(index)].selected) return index;
  return -1;
}

void SegmentedControl::click(int segment) {
  // Tests and assistive technology call this directly, so the index and the enabled flag are
  // checked here as well as in mousePressEvent.
  if (segment < 0 || segment >= segmentCount() || !m_segments[size_t(segment)].enabled) return;
  switch (m_mode) {
    case TrackingMode::selectOne:
      setSelected(segment, true);
      break;
    case TrackingMode::selectAny:
      setSelected(segment, !isSelected(segment));
      break;
    case TrackingMode::momentary:
      break;
  }
  // Sent after the selection is updated, so a slot reads the new state. Clicking the segment
  // already selected under selectOne emits it again.
  Q_EMIT activated(segment);
}

int SegmentedControl::segmentWidth(const Segment& segment) const {
  // A set width wins even when the contents need more.
  if (segment.width > 0) return segment.width;
  int width = 2 * kPadding;
  if (!segment.icon.isNull()) width += kIconSize;
  if (!segment.label.isEmpty()) {
    if (!segment.icon.isNull()) width += 4;
    width += fontMetrics().horizontalAdvance(segment.label);
  }
  // Keeps short labels clickable: a 5 pixel label alone would give 21 and is raised to 32. An icon
  // with a 30 pixel label gives 16 + 16 + 4 + 30 = 66.
  return std::max(width, 2 * kPadding + kIconSize);
}

QRect SegmentedControl::segmentRect(int segment) const {
  // The left edge is the sum of the widths before it: with widths 32, 66 and 40, segment 2 starts
  // at 98. `segment` must be an existing index.
  int x = 0;
  for (int index = 0; index < segment; ++index) x += segmentWidth(m_segments[size_t(index)]);
  return QRect(x, 0, segmentWidth(m_segments.at(size_t(segment))), height());
}

int SegmentedControl::segmentAt(QPoint point) const {
  for (int index = 0; index < segmentCount(); ++index)
    if (segmentRect(index).contains(point)) return index;
  return -1;
}

QSize SegmentedControl::sizeHint() const {
  int width = 0;
  for (const Segment& segment : m_segments) width += segmentWidth(segment);
  return QSize(width, std::max(fontMetrics().height(), kIconSize) + 8);
}

void SegmentedControl::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // Half a pixel in on each side, the one pixel outline falls on whole pixels and stays inside the
  // widget.
  const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  QPainterPath outline;
  outline.addRoundedRect(frame, kRadius, kRadius);
  painter.fillPath(outline, SystemColors::color(SystemColor::textBackground));
  // The clip gives the fills of the end segments the rounded corners. It is lifted before the
  // outline is stroked, since it would cut off the stroke's outer half.
  painter.save();
  painter.setClipPath(outline);
  for (int index = 0; index < segmentCount(); ++index) paintSegment(painter, index);
  painter.restore();
  painter.setPen(QPen(SystemColors::color(SystemColor::separator).toRgb(), 1.0));
  painter.drawPath(outline);
}

void SegmentedControl::paintSegment(QPainter& painter, int index) const {
  const Segment& segment = m_segments[size_t(index)];
  const QRect bounds = segmentRect(index);
  const bool lit = segment.selected || index == m_pressed;
  if (lit) painter.fillRect(bounds, SystemColors::color(SystemColor::controlAccent));
  // The divider belongs to the segment on its right, so the first has none. It is left out beside
  // a selected segment, whose fill already marks the edge.
  if (index > 0 && !lit && !m_segments[size_t(index - 1)].selected) {
    painter.setPen(QPen(SystemColors::color(SystemColor::separator), 1.0));
    painter.drawLine(QPointF(bounds.left() + 0.5, 4), QPointF(bounds.left() + 0.5, height() - 4));
  }
  QColor ink = SystemColors::color(lit ? SystemColor::selectedText : SystemColor::label);
  if (!segment.enabled) ink = SystemColors::color(SystemColor::tertiaryLabel);
  if (!segment.icon.isNull() && segment.rendering == IconRendering::asDrawn) {
    painter.save();
    // Intersecting keeps the rounded clip set by paintEvent; replacing it would let pictures paint
    // over the corners.
    painter.setClipRect(bounds, Qt::IntersectClip);
    // Such an icon ignores the ink colour, so fading is what shows it as disabled.
    if (!segment.enabled) painter.setOpacity(0.35);
    segment.icon.paint(&painter, bounds);
    painter.restore();
    return;
  }
  int contentWidth = 0;
  if (!segment.icon.isNull()) contentWidth += kIconSize;
  if (!segment.label.isEmpty())
    contentWidth += (segment.icon.isNull() ? 0 : 4) + fontMetrics().horizontalAdvance(segment.label);
  // Contents wider than the segment start at its left edge instead of spilling over the previous
  // one.
  int x = bounds.left() + std::max(0, (bounds.width() - contentWidth) / 2);
  if (!segment.icon.isNull()) {
    const QRectF iconRect(x, (height() - kIconSize) / 2.0, kIconSize, kIconSize);
    Icons::drawTinted(painter, iconRect, segment.icon, ink);
    x += kIconSize + 4;
  }
  if (!segment.label.isEmpty()) {
    painter.setPen(ink);
    painter.drawText(QRect(x, 0, bounds.right() - x, height()), Qt::AlignVCenter | Qt::AlignLeft,
                     segment.label);
  }
}

void SegmentedControl::mousePressEvent(QMouseEvent* event) {
  const int segment = segmentAt(event->position().toPoint());
  m_pressed = segment >= 0 && m_segments[size_t(segment)].enabled ? segment : -1;
  update();
}

void SegmentedControl::mouseReleaseEvent(QMouseEvent* event) {
  const int pressed = m_pressed;
  // Cleared before click, so a slot of activated never finds the segment still pressed. Releasing
  // over another segment cancels the click.
  m_pressed = -1;
  if (pressed >= 0 && segmentAt(event->position().toPoint()) == pressed) click(pressed);
  update();
}

bool SegmentedControl::event(QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(event);
    const int segment = segmentAt(help->pos());
    if (segment >= 0 && !m_segments[size_t(segment)].toolTip.isEmpty()) {
      QToolTip::showText(help->globalPos(), m_segments[size_t(segment)].toolTip, this);
    } else {
      QToolTip::hideText();
    }
    // Handled even when there is no tip, so QWidget does not show one of its own for the whole
    // control.
    return true;
  }
  return QWidget::event(event);
}

}  // namespace platform::ui
