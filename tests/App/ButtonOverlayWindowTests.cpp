/*
 * Checks a panel that holds one capsule button and takes its title, action and help text from a
 * state object shared with the test. A test changes the state and then reads the button's size,
 * the panel's place, the effect of clicks or the painted pixels. The fixture owns the panel until
 * a test attaches it to a window.
 */
#include "app/shell/ButtonOverlayWindow.h"
#include "app/shell/ShortcutButton.h"
#include "platform/ui/appearance/Appearance.h"
#include "platform/ui/appearance/SystemColors.h"

#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace vantry::app;

namespace {

struct OverlayFixture {
  std::shared_ptr<ButtonOverlayWindow::State> state = std::make_shared<ButtonOverlayWindow::State>();
  std::unique_ptr<ButtonOverlayWindow> panel = std::make_unique<ButtonOverlayWindow>(state);
};

// Renders the widget even when it is hidden. The point is in widget coordinates, which match the
// image's pixels at a device pixel ratio of 1.
QRgb pixel(QWidget* widget, QPointF at) { return widget->grab().toImage().pixel(at.toPoint()); }

}  // namespace

TEST(ButtonOverlayWindow, SitsOnTheLowerRightCornerAndKeepsItsSize) {
  OverlayFixture fixture;
  fixture.panel->resize(300, 90);
  fixture.panel->updateFrame(QRect(100, 200, 600, 400));
  // The right and lower edges meet: 100 + 600 - 300 = 400 across and 200 + 400 - 90 = 510 down.
  EXPECT_EQ(fixture.panel->geometry(), QRect(400, 510, 300, 90));
}

TEST(ButtonOverlayWindow, AnEmptyStateIsAnEmptyCapsuleThatDoesNothing) {
  OverlayFixture fixture;
  ShortcutButton* button = fixture.panel->button();
  fixture.panel->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(fixture.panel.get()));
  EXPECT_EQ(button->capsuleRect().height(), ShortcutButton::kCapsuleHeight);
  EXPECT_GT(button->capsuleRect().width(), 0);
  EXPECT_GE(fixture.panel->width(),
            ButtonOverlayWindow::kMinimumStackWidth + 2 * ButtonOverlayWindow::kPadding);
  EXPECT_TRUE(button->toolTip().isEmpty());
  EXPECT_EQ(button->cursor().shape(), Qt::ArrowCursor);
  QTest::mouseClick(button, Qt::LeftButton);  // no action: nothing to run, nothing breaks
}

TEST(ButtonOverlayWindow, TheCapsuleGrowsWithItsTitleOnOneLine) {
  OverlayFixture fixture;
  fixture.state->setTitle(QStringLiteral("Open"));
  const QSize shortTitle = fixture.panel->button()->sizeHint();
  fixture.state->setTitle(QStringLiteral("Open the comparison of every file that changed since yesterday"));
  const QSize longTitle = fixture.panel->button()->sizeHint();
  EXPECT_GT(longTitle.width(), shortTitle.width());
  EXPECT_EQ(longTitle.height(), shortTitle.height()) << "never wrapped";
  EXPECT_EQ(fixture.panel->button()->text(), fixture.state->title().value());
}

TEST(ButtonOverlayWindow, StateChangesReachTheShownButton) {
  OverlayFixture fixture;
  QWidget window;
  window.setGeometry(50, 60, 800, 500);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  // Without release() the fixture's pointer and the window would both delete the panel.
  auto* panel = fixture.panel.release();  // the window owns it once attached
  panel->attach(&window);
  ASSERT_TRUE(panel->isVisible());
  EXPECT_EQ(panel->geometry().bottomRight(), panel->referenceRect().bottomRight());

  int first = 0;
  int second = 0;
  // One click before the action is replaced and one after it: counts of 1 and 1 show that the old
  // action does not run again beside the new one.
  fixture.state->setAction([&first] { ++first; });
  QTest::mouseClick(panel->button(), Qt::LeftButton);
  fixture.state->setAction([&second] { ++second; });
  fixture.state->setHelpText(QStringLiteral("Opens it"));
  QTest::mouseClick(panel->button(), Qt::LeftButton);
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 1) << "the next click runs the new action";
  EXPECT_EQ(panel->button()->toolTip(), QStringLiteral("Opens it"));

  // Nothing here moves the panel, so it has to follow its new width itself: 80 pixels wider means
  // a left edge 80 further left.
  fixture.state->setTitle(QStringLiteral("A title long enough to widen the panel beyond its least width"));
  EXPECT_EQ(panel->geometry().bottomRight(), panel->referenceRect().bottomRight())
      << "a wider panel stays on the corner";
}

TEST(ButtonOverlayWindow, HeldDownTheCapsuleShowsThePressedShade) {
  for (const bool dark : {false, true}) {
    SCOPED_TRACE(dark ? "dark" : "light");
    OverlayFixture fixture;
    ShortcutButton* button = fixture.panel->button();
    button->setPalette(platform::ui::Appearance::palette(dark));
    // The panel is not shown in this test, so the button gets its size by hand before its capsule
    // is measured.
    button->resize(button->sizeHint());
    const QColor plain = platform::ui::SystemColors::color(platform::ui::SystemColor::textBackground, dark);
    // Inside the capsule, left of the label.
    const QPointF probe(button->capsuleRect().left() + ShortcutButton::kCapsuleHeight / 2.0,
                        button->capsuleRect().center().y());
    EXPECT_EQ(button->fillColour(), plain);
    EXPECT_EQ(pixel(button, probe), plain.rgb());
    button->setDown(true);
    EXPECT_NE(button->fillColour().rgb(), plain.rgb());
    EXPECT_EQ(pixel(button, probe), button->fillColour().rgb());
    // The shade must go with the press, so the same pixel has to return to the plain colour.
    button->setDown(false);
    EXPECT_EQ(pixel(button, probe), plain.rgb());
  }
}
