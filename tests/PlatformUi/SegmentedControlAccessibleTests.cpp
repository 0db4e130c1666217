/*
 * Builds a three-segment control and reads it back through Qt's accessibility interfaces, as a
 * screen reader would. The control must appear as a group whose children are push buttons with
 * names, descriptions, states and screen rectangles taken from the segments. A press through the
 * action interface must then reach the control's own activated signal.
 */
#include "platform/ui/controls/SegmentedControl.h"

#include <QAccessible>
#include <QWidget>

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace platform::ui;

TEST(SegmentedControlAccessibleTest, SegmentsAreNamedButtonsInTheirOrder) {
  QWidget window;
  auto* control = new SegmentedControl(&window);
  control->setTrackingMode(SegmentedControl::TrackingMode::momentary);
  control->setSegmentCount(3);
  control->setLabel(0, QStringLiteral("Up"));
  // Segment 0 is named by its label alone and segment 2 has both, where the accessible name must
  // win. Only segment 1 has a tool tip, which becomes its description.
  control->setAccessibleName(1, QStringLiteral("Go to the next change"));
  control->setToolTip(1, QStringLiteral("Go to next change (Alt+Down)"));
  control->setLabel(2, QStringLiteral("Both"));
  control->setAccessibleName(2, QStringLiteral("Choose both"));
  control->setSegmentEnabled(2, false);
  window.show();

  QAccessibleInterface* group = QAccessible::queryAccessibleInterface(control);
  ASSERT_TRUE(group);
  EXPECT_EQ(group->role(), QAccessible::Grouping);
  ASSERT_EQ(group->childCount(), 3);
  struct Expected {
    QString name;
    QString description;
    bool disabled;
  };
  const std::vector<Expected> expected = {
      {QStringLiteral("Up"), QString(), false},
      {QStringLiteral("Go to the next change"), QStringLiteral("Go to next change (Alt+Down)"), false},
      {QStringLiteral("Choose both"), QString(), true}};
  for (int index = 0; index < 3; ++index) {
    SCOPED_TRACE(index);
    QAccessibleInterface* segment = group->child(index);
    ASSERT_TRUE(segment);
    // Asking twice must give the same object, since clients compare interfaces by pointer, as
    // indexOfChild, parent and childAt are checked here.
    EXPECT_EQ(group->child(index), segment);
    EXPECT_EQ(group->indexOfChild(segment), index);
    EXPECT_EQ(segment->parent(), group);
    EXPECT_EQ(segment->role(), QAccessible::PushButton);
    EXPECT_EQ(segment->text(QAccessible::Name), expected[size_t(index)].name);
    EXPECT_EQ(segment->text(QAccessible::Description), expected[size_t(index)].description);
    EXPECT_EQ(bool(segment->state().disabled), expected[size_t(index)].disabled);
    const QRect local = control->segmentRect(index);
    // segmentRect is in the control's coordinates while accessibility uses the screen's, so the
    // corner is mapped and the size kept.
    EXPECT_EQ(segment->rect(), QRect(control->mapToGlobal(local.topLeft()), local.size()));
    EXPECT_EQ(group->childAt(segment->rect().center().x(), segment->rect().center().y()), segment);
  }

  int pushed = -1;
  QObject::connect(control, &SegmentedControl::activated, [&](int segment) { pushed = segment; });
  QAccessibleActionInterface* press = group->child(1)->actionInterface();
  ASSERT_TRUE(press);
  press->doAction(QAccessibleActionInterface::pressAction());
  EXPECT_EQ(pushed, 1);
}

}  // namespace
