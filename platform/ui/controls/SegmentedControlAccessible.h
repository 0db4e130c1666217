#pragma once

#include <QAccessibleWidget>

#include <vector>

namespace platform::ui {

class SegmentedControl;

// What assistive technology reads of a segmented control: a group whose
// children are its segments, left to right, each a button named after the
// segment that presses it.
class SegmentedControlAccessible : public QAccessibleWidget {
 public:
  explicit SegmentedControlAccessible(SegmentedControl* control);
  ~SegmentedControlAccessible() override;

  // The factory that QAccessible asks for every object.
  static QAccessibleInterface* create(const QString& className, QObject* object);

  int childCount() const override;
  QAccessibleInterface* child(int index) const override;
  int indexOfChild(const QAccessibleInterface* child) const override;
  QAccessibleInterface* childAt(int x, int y) const override;

  SegmentedControl* control() const;

 private:
  // One interface per segment, registered with QAccessible, made on first
  // ask; the control's interface removes them with itself.
  mutable std::vector<QAccessible::Id> m_segments;
};

}  // namespace platform::ui
