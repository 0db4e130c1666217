/*
 * Drives a two-segment control that picks each segment's picture and tool tip from the Option
 * state and the mouse position, and checks the outcome through icon cache keys and a refresh
 * counter. The tests share the same two image sets and vary one input: the forced Option flag,
 * hit-test points, the key a window publishes, or the cursor. Those that count refreshes read the
 * counter just before acting, so they measure only what their own steps cause.
 */
#include "Keel2Kit/compare/TrackingSegmentedControl.h"

#include <QCursor>
#include <QEnterEvent>
#include <QPixmap>
#include <QTest>

#include <gtest/gtest.h>

using namespace vantry;

namespace {

QIcon solid(Qt::GlobalColor colour) {
  QPixmap pixmap(16, 16);
  pixmap.fill(colour);
  return QIcon(pixmap);
}

// Copies of a QIcon keep its cacheKey(), while icons built separately have different ones. The
// tests can therefore tell which of the three pictures a segment shows without comparing pixels.
struct Pictures {
  QIcon inside = solid(Qt::green);
  QIcon outside = solid(Qt::gray);
  QIcon option = solid(Qt::red);
};

// The second set has no inside picture on purpose, so that the mouse test can see what such a
// segment shows while the cursor is in it.
std::vector<TrackingSegmentedControl::ImageSet> imageSets(const Pictures& pictures) {
  return {{pictures.inside, pictures.outside, pictures.option, QStringLiteral("next"), QStringLiteral("last"),
           QString(), QString()},
          {std::nullopt, pictures.outside, pictures.option, QStringLiteral("previous"),
           QStringLiteral("first"), QString(), QString()}};
}

// A window that publishes its Option key.
class OptionWindow : public QWidget, public OptionKeyObserver {
 public:
  platform::Publisher<bool> optionKeyPublisher() const override { return optionKey.publisher(); }
  platform::Published<bool> optionKey{false};
};

}  // namespace

TEST(TrackingSegmentedControl, RestingPicturesUntilOptionIsForced) {
  const Pictures pictures;
  TrackingSegmentedControl control(imageSets(pictures));
  ASSERT_EQ(control.segmentCount(), 2);
  EXPECT_EQ(control.segmentIcon(0).cacheKey(), pictures.outside.cacheKey());
  EXPECT_EQ(control.segmentToolTip(1), QStringLiteral("previous"));

  control.setForceOption(true);
  for (int segment : {0, 1}) EXPECT_EQ(control.segmentIcon(segment).cacheKey(), pictures.option.cacheKey());
  EXPECT_EQ(control.segmentToolTip(0), QStringLiteral("last"));
  control.setForceOption(false);
  EXPECT_EQ(control.segmentIcon(0).cacheKey(), pictures.outside.cacheKey());
  EXPECT_EQ(control.segmentToolTip(0), QStringLiteral("next"));
}

TEST(TrackingSegmentedControl, SegmentsHaveNoBoundaryPoints) {
  const Pictures pictures;
  TrackingSegmentedControl control(imageSets(pictures));
  // The segment rectangles are read only after the control has its proper size.
  control.resize(control.sizeHint());
  const QRect first = control.segmentRect(0);
  const QRect second = control.segmentRect(1);
  const int y = first.center().y();
  EXPECT_EQ(control.segmentIndex(QPoint(first.center().x(), y)), 0);
  EXPECT_EQ(control.segmentIndex(QPoint(second.center().x(), y)), 1);
  // The left edge column belongs to neither segment: x equal to left() gives no index, just as x =
  // -1 outside the control does.
  EXPECT_EQ(control.segmentIndex(QPoint(first.left(), y)), std::nullopt);
  EXPECT_EQ(control.segmentIndex(QPoint(second.left(), y)), std::nullopt);
  EXPECT_EQ(control.segmentIndex(QPoint(-1, y)), std::nullopt);
}

TEST(TrackingSegmentedControl, TheWindowsOptionKeyRefreshesOnChangeOnly) {
  const Pictures pictures;
  OptionWindow window;
  // The window is the parent and deletes the control, so the raw pointer needs no delete.
  auto* control = new TrackingSegmentedControl(imageSets(pictures), &window);
  window.show();
  const int refreshes = control->refreshCount();
  window.optionKey.send(true);
  EXPECT_EQ(control->refreshCount(), refreshes + 1);
  // Repeating the value must not refresh: true, true, false add 1, 0 and 1, which makes 2 in
  // total.
  window.optionKey.send(true);
  EXPECT_EQ(control->refreshCount(), refreshes + 1);
  window.optionKey.send(false);
  EXPECT_EQ(control->refreshCount(), refreshes + 2);
  EXPECT_EQ(control->segmentIcon(0).cacheKey(), pictures.outside.cacheKey())
      << "the live keyboard decides, and nothing is held";
}

TEST(TrackingSegmentedControl, TheInsidePictureFollowsTheMouse) {
  const Pictures pictures;
  // Off every window: where an earlier run left it, the window would show
  // under the cursor and be entered before the test enters it.
  QCursor::setPos(QPoint(-10000, -10000));
  QWidget window;
  auto* control = new TrackingSegmentedControl(imageSets(pictures), &window);
  control->resize(control->sizeHint());
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  const QPoint inFirst = control->segmentRect(0).center();
  QCursor::setPos(control->mapToGlobal(inFirst));
  // Without a cursor that really moves, the checks below would say nothing about the control, so
  // the test is skipped.
  if (control->mapFromGlobal(QCursor::pos()) != inFirst)
    GTEST_SKIP() << "the platform does not move the cursor";
  QEnterEvent enter(inFirst, inFirst, control->mapToGlobal(inFirst));
  QCoreApplication::sendEvent(control, &enter);
  EXPECT_EQ(control->segmentThatMouseIsInside(), 0);
  EXPECT_EQ(control->segmentIcon(0).cacheKey(), pictures.inside.cacheKey());

  const int refreshes = control->refreshCount();
  const QPoint inSecond = control->segmentRect(1).center();
  QCursor::setPos(control->mapToGlobal(inSecond));
  control->updateSegmentUnderMouse();
  // The second call finds the cursor in the same segment, so the two calls together add one
  // refresh.
  control->updateSegmentUnderMouse();
  EXPECT_EQ(control->refreshCount(), refreshes + 1) << "moving within a segment refreshes nothing";
  EXPECT_EQ(control->segmentIcon(0).cacheKey(), pictures.outside.cacheKey());
  EXPECT_EQ(control->segmentIcon(1).cacheKey(), pictures.outside.cacheKey()) << "no inside picture: it rests";
}
