/*
 * Presents a segmented control to assistive technology as a group with one child interface per
 * segment. QAccessible calls the factory to get the group, whose child function makes a segment's
 * interface on first request and keeps its id for later requests and for the destructor. The
 * children store only the control and an index and read names, geometry and state from the control
 * at each call. A press goes through the control's click, as a mouse click does.
 */
#include "platform/ui/controls/SegmentedControlAccessible.h"

#include "platform/ui/controls/SegmentedControl.h"

#include <QPointer>

namespace platform::ui {

namespace {

// A segment is not a QObject, so object() has nothing to return and QAccessible cannot find or
// clean up this interface through one. Its owner registers and deletes it explicitly.
class SegmentAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
 public:
  SegmentAccessible(SegmentedControl* control, int segment) : m_control(control), m_segment(segment) {}

  // The control may be destroyed, or lose segments, while a client still holds this interface.
  // After shrinking from 5 segments to 3, the child for index 4 is invalid; it becomes valid again
  // if the count grows back.
  bool isValid() const override { return m_control && m_segment < m_control->segmentCount(); }
  QObject* object() const override { return nullptr; }
  QWindow* window() const override { return parent() ? parent()->window() : nullptr; }
  QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(m_control); }
  QAccessibleInterface* child(int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }

  QString text(QAccessible::Text t) const override {
    if (!isValid()) return QString();
    switch (t) {
      case QAccessible::Name:
        return m_control->segmentAccessibleName(m_segment);
      case QAccessible::Description: {
        // A tool tip that only repeats the name adds nothing.
        const QString tip = m_control->segmentToolTip(m_segment);
        return tip == m_control->segmentAccessibleName(m_segment) ? QString() : tip;
      }
      default:
        return QString();
    }
  }
  void setText(QAccessible::Text, const QString&) override {}

  QRect rect() const override {
    if (!isValid()) return QRect();
    const QRect local = m_control->segmentRect(m_segment);
    // Clients expect screen coordinates, while segmentRect answers in the control's own.
    return QRect(m_control->mapToGlobal(local.topLeft()), local.size());
  }

  QAccessible::Role role() const override {
    if (!isValid()) return QAccessible::PushButton;
    // Asked anew at each call, so a changed tracking mode shows in the role without rebuilding the
    // children.
    switch (m_control->trackingMode()) {
      case SegmentedControl::TrackingMode::selectOne:
        return QAccessible::RadioButton;
      case SegmentedControl::TrackingMode::selectAny:
        return QAccessible::CheckBox;
      case SegmentedControl::TrackingMode::momentary:
        return QAccessible::PushButton;
    }
    return QAccessible::PushButton;
  }

  QAccessible::State state() const override {
    QAccessible::State state;
    if (!isValid()) {
      state.invalid = true;
      return state;
    }
    const bool enabled = m_control->isEnabled() && m_control->isSegmentEnabled(m_segment);
    state.disabled = !enabled;
    state.invisible = !m_control->isVisible();
    // Momentary segments act as plain buttons, so they report no check state at all.
    if (m_control->trackingMode() != SegmentedControl::TrackingMode::momentary) {
      state.checkable = true;
      state.checked = m_control->isSelected(m_segment);
    }
    return state;
  }

  void* interface_cast(QAccessible::InterfaceType type) override {
    // The cast is needed: the action interface is the second base and lies at another address than
    // the object's start, which a plain void pointer would give.
    if (type == QAccessible::ActionInterface) return static_cast<QAccessibleActionInterface*>(this);
    return nullptr;
  }

  QStringList actionNames() const override { return {pressAction()}; }
  void doAction(const QString& actionName) override {
    // click ignores disabled segments and emits activated, so an assistive press has the same
    // effect as the mouse.
    if (actionName == pressAction() && isValid()) m_control->click(m_segment);
  }
  QStringList keyBindingsForAction(const QString&) const override { return {}; }

 private:
  QPointer<SegmentedControl> m_control;
  int m_segment;
};

}  // namespace

SegmentedControlAccessible::SegmentedControlAccessible(SegmentedControl* control)
    : QAccessibleWidget(control, QAccessible::Grouping) {}

SegmentedControlAccessible::~SegmentedControlAccessible() {
  // Registration handed the children to QAccessible, which would keep them after the group is
  // gone. An id of 0 marks a segment no one asked for.
  for (const QAccessible::Id id : m_segments)
    if (id) QAccessible::deleteAccessibleInterface(id);
}

QAccessibleInterface* SegmentedControlAccessible::create(const QString&, QObject* object) {
  if (auto* control = qobject_cast<SegmentedControl*>(object)) return new SegmentedControlAccessible(control);
  // Null lets QAccessible go on to its other factories for objects of other kinds.
  return nullptr;
}

SegmentedControl* SegmentedControlAccessible::control() const {
  // The constructor accepts nothing but a SegmentedControl, so the static cast holds.
  return static_cast<SegmentedControl*>(widget());
}

int SegmentedControlAccessible::childCount() const { return control()->segmentCount(); }

QAccessibleInterface* SegmentedControlAccessible::child(int index) const {
  if (index < 0 || index >= childCount()) return nullptr;
  // Segments may be asked for in any order: a first request for index 3 makes four slots and
  // leaves 0 to 2 at 0. The list never shrinks, so ids of removed segments are kept and reused if
  // the segments return.
  if (m_segments.size() <= size_t(index)) m_segments.resize(size_t(index) + 1, 0);
  QAccessible::Id& id = m_segments[size_t(index)];
  if (!id) id = QAccessible::registerAccessibleInterface(new SegmentAccessible(control(), index));
  return QAccessible::accessibleInterface(id);
}

int SegmentedControlAccessible::indexOfChild(const QAccessibleInterface* child) const {
  // Comparing pointers works because child returns the same interface for an index each time. The
  // search creates missing children on its way, and a child past the current count gives -1.
  for (int index = 0; index < childCount(); ++index)
    if (this->child(index) == child) return index;
  return -1;
}

QAccessibleInterface* SegmentedControlAccessible::childAt(int x, int y) const {
  const int segment = control()->segmentAt(control()->mapFromGlobal(QPoint(x, y)));
  return segment >= 0 ? child(segment) : nullptr;
}

}  // namespace platform::ui
