/*
 * Keeps each segment's icon, tooltip and accessible name in step with the mouse, the Option key
 * and the enabled state, and lets the keyboard push segments. Changes to those inputs end in
 * refreshSegments(), which picks one picture per segment and hands it to show(). Enter, leave and
 * move events get there through updateSegmentUnderMouse(), which refreshes only when the segment
 * changed. The Option subscription needs a window that publishes the key, so observeWindow() is
 * tried again on each reparenting and each show.
 */
#include "Keel2Kit/compare/TrackingSegmentedControl.h"

#include "Keel2Kit/compare/DrawnToolbarImages.h"
#include "platform/ui/appearance/SystemColors.h"
#include "platform/ui/commands/Modifiers.h"
#include "platform/ui/controls/FocusRing.h"

#include <QCursor>
#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>

#include <algorithm>

namespace vantry {

TrackingSegmentedControl::TrackingSegmentedControl(std::vector<ImageSet> imageSets, QWidget* parent)
    : SegmentedControl(parent), m_imageSets(std::move(imageSets)) {
  setTrackingMode(TrackingMode::momentary);
  // Without tracking, Qt sends move events only while a button is down, and the hover picture
  // would not follow the mouse.
  setMouseTracking(true);
  // Counted from the member, since the parameter has been moved from.
  const int count = int(m_imageSets.size());
  setSegmentCount(count);
  for (int i = 0; i < count; ++i) {
    setSegmentWidth(i, kSegmentWidth);
    show(i, m_imageSets[size_t(i)].outside, m_imageSets[size_t(i)].tooltip, m_imageSets[size_t(i)].name);
  }
}

void TrackingSegmentedControl::setForceOption(bool force) {
  m_forceOption = force;
  refreshSegments();
}

void TrackingSegmentedControl::show(int segment, const QIcon& icon, const QString& toolTip,
                                    const QString& name) {
  setIcon(segment, isEnabled() ? icon : toolbarImages::disabledToolbarImage(icon), IconRendering::asDrawn);
  setToolTip(segment, toolTip);
  const QString shown = name.isEmpty() ? toolTip : name;
  if (segmentAccessibleName(segment) != shown) setAccessibleName(segment, shown);
}

void TrackingSegmentedControl::refreshSegments() {
  ++m_refreshCount;
  // m_isOptionKeyPressed plays no part here; it only lets the subscription tell a change from a
  // repeat.
  const bool option = m_forceOption || platform::ui::isOptionHeld(platform::ui::currentModifiers());
  for (int i = 0; i < segmentCount() && i < int(m_imageSets.size()); ++i) {
    const ImageSet& set = m_imageSets[size_t(i)];
    if (option) {
      show(i, set.option, set.optionTooltip, set.optionName);
    } else {
      // Hovering matters only without Option, and a set with no inside picture keeps its outside
      // one.
      const bool inside = m_segmentThatMouseIsInside == i && set.inside;
      show(i, inside ? *set.inside : set.outside, set.tooltip, set.name);
    }
  }
}

std::optional<int> TrackingSegmentedControl::segmentIndex(QPoint point) const {
  if (!rect().contains(point)) return std::nullopt;
  for (int i = 0; i < segmentCount(); ++i) {
    const QRect segment = segmentRect(i);
    // Strict at both ends: with left 0 and width 38, x from 1 to 37 hits, while 0 and 38 belong to
    // no segment.
    if (segment.left() < point.x() && point.x() < segment.left() + segment.width()) return i;
  }
  return std::nullopt;
}

void TrackingSegmentedControl::updateSegmentUnderMouse() {
  const std::optional<int> previous = m_segmentThatMouseIsInside;
  m_segmentThatMouseIsInside =
      m_isMouseInside && window() ? segmentIndex(mapFromGlobal(QCursor::pos())) : std::nullopt;
  if (m_segmentThatMouseIsInside != previous) refreshSegments();
}

void TrackingSegmentedControl::enterEvent(QEnterEvent* event) {
  SegmentedControl::enterEvent(event);
  const bool wasInside = m_isMouseInside;
  // Set before the update, which reads the flag to decide whether to look at the cursor at all.
  m_isMouseInside = true;
  if (!wasInside) updateSegmentUnderMouse();
}

void TrackingSegmentedControl::leaveEvent(QEvent* event) {
  SegmentedControl::leaveEvent(event);
  const bool wasInside = m_isMouseInside;
  m_isMouseInside = false;
  if (wasInside) updateSegmentUnderMouse();
}

void TrackingSegmentedControl::changeEvent(QEvent* event) {
  SegmentedControl::changeEvent(event);
  // show() chooses between the normal and the disabled picture, so the icons must be set again.
  if (event->type() == QEvent::EnabledChange) refreshSegments();
}

void TrackingSegmentedControl::mouseMoveEvent(QMouseEvent* event) {
  SegmentedControl::mouseMoveEvent(event);
  if (m_isMouseInside) updateSegmentUnderMouse();
}

bool TrackingSegmentedControl::event(QEvent* event) {
  const bool handled = SegmentedControl::event(event);
  // Moving an ancestor to another window sends this widget no ParentChange; the next Show catches
  // that case.
  if (event->type() == QEvent::ParentChange || event->type() == QEvent::Show) observeWindow();
  return handled;
}

void TrackingSegmentedControl::observeWindow() {
  const auto* observer = dynamic_cast<const OptionKeyObserver*>(window());
  if (!observer) return;  // an earlier subscription stays
  // The window's publisher may outlive the control, so the callback holds it weakly.
  QPointer<TrackingSegmentedControl> self(this);
  m_optionKeySink = observer->optionKeyPublisher().subscribe([self](const bool& pressed) {
    if (!self) return;
    const bool previous = self->m_isOptionKeyPressed;
    self->m_isOptionKeyPressed = pressed;
    if (pressed != previous) self->refreshSegments();
  });
}

void TrackingSegmentedControl::keyPressEvent(QKeyEvent* event) {
  // Keypad keys carry KeypadModifier, which must not count as a held modifier; with any other one
  // the key goes to the base class.
  if (event->modifiers() & ~Qt::KeypadModifier) return SegmentedControl::keyPressEvent(event);
  switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Right: {
      const int step = event->key() == Qt::Key_Right ? 1 : -1;
      // Stops at the ends without wrapping: of three segments, Right on index 2 stays at 2. The
      // inner max keeps the upper bound at 0 when there are no segments, as std::clamp needs
      // bounds in order.
      m_focusedSegment = std::clamp(m_focusedSegment + step, 0, std::max(0, segmentCount() - 1));
      update();
      return;
    }
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
      click(m_focusedSegment);
      return;
    default:
      SegmentedControl::keyPressEvent(event);
  }
}

void TrackingSegmentedControl::focusInEvent(QFocusEvent* event) {
  SegmentedControl::focusInEvent(event);
  // Tab comes to the first segment, Shift+Tab back to the last.
  if (event->reason() == Qt::TabFocusReason) m_focusedSegment = 0;
  // Focus gained for any other reason, such as a click, keeps the segment focused before.
  if (event->reason() == Qt::BacktabFocusReason) m_focusedSegment = std::max(0, segmentCount() - 1);
  update();
}

void TrackingSegmentedControl::focusOutEvent(QFocusEvent* event) {
  SegmentedControl::focusOutEvent(event);
  update();
}

void TrackingSegmentedControl::paintEvent(QPaintEvent* event) {
  SegmentedControl::paintEvent(event);
  // Also covers a control without segments, where index 0 has no rectangle to frame.
  if (!hasFocus() || m_focusedSegment >= segmentCount()) return;
  QPainter painter(this);
  platform::ui::FocusRing::paint(painter, segmentRect(m_focusedSegment), palette());
}

}  // namespace vantry
