/*
 * Checks how an overlay follows the window it is attached to: hidden until that window shows,
 * placed again when it moves or resizes, and out of sight while a window-modal dialog covers it. A
 * small subclass records each rectangle passed to its placement method, and the tests compare the
 * latest record with the overlay's reference rectangle. Changes that arrive through the event loop
 * are waited for by pumping it; the others are checked straight away.
 */
#include "platform/ui/overlay/OverlayWindow.h"
#include "tests/common/TestSupport.h"

#include <QDialog>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

#include <vector>

namespace {

using platform::ui::OverlayWindow;

// Sits on the reference rectangle's top-left corner and keeps every
// rectangle it was placed by.
class CornerOverlay : public OverlayWindow {
 public:
  CornerOverlay() : OverlayWindow(new QLabel(QStringLiteral("overlay"))) {}
  void updateFrame(const QRect& reference) override {
    placements.push_back(reference);
    move(reference.topLeft());
  }
  std::vector<QRect> placements;
};

class OverlayWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_window.setGeometry(100, 120, 400, 300);
    m_overlay = new CornerOverlay;
  }
  // Only an overlay without a window is deleted here, as when a test stops before attaching; an
  // attached one is left alone.
  void TearDown() override {
    if (!m_overlay->attachedWindow()) delete m_overlay;
  }

  QWidget m_window;
  CornerOverlay* m_overlay = nullptr;
};

TEST_F(OverlayWindowTest, StartsHiddenAndShowsWithTheWindowItFollows) {
  EXPECT_FALSE(m_overlay->isVisible());
  EXPECT_EQ(m_overlay->windowOpacity(), 0.0);
  EXPECT_TRUE(m_overlay->testAttribute(Qt::WA_ShowWithoutActivating));
  EXPECT_TRUE(m_overlay->windowFlags() & Qt::FramelessWindowHint);

  m_overlay->attach(&m_window);
  EXPECT_FALSE(m_overlay->isVisible()) << "the window is not shown yet";
  m_window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_window));
  EXPECT_TRUE(m_overlay->isVisible());
  EXPECT_EQ(m_overlay->windowOpacity(), 1.0);
  // Ends the test before the last element of an empty list would be read.
  ASSERT_FALSE(m_overlay->placements.empty());
  EXPECT_EQ(m_overlay->placements.back(), m_overlay->referenceRect());
  EXPECT_EQ(m_overlay->referenceRect().size(), m_window.size());

  m_window.hide();
  EXPECT_FALSE(m_overlay->isVisible());
  m_window.show();
  EXPECT_TRUE(m_overlay->isVisible());
}

TEST_F(OverlayWindowTest, FollowsMovesAndResizes) {
  m_window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_window));
  m_overlay->attach(&m_window);
  EXPECT_TRUE(m_overlay->isVisible()) << "attached to a shown window, it shows at once";

  m_window.resize(520, 340);
  EXPECT_TRUE(
      vantry::test::pumpMainUntil([&] { return m_overlay->placements.back().size() == QSize(520, 340); }));
  // The expected corner is the window's client origin in screen coordinates, which leaves out any
  // title bar or border.
  m_window.move(160, 180);
  EXPECT_TRUE(vantry::test::pumpMainUntil(
      [&] { return m_overlay->placements.back().topLeft() == m_window.mapToGlobal(QPoint(0, 0)); }));
  EXPECT_EQ(m_overlay->placements.back(), m_overlay->referenceRect());
  EXPECT_EQ(m_overlay->pos(), m_overlay->referenceRect().topLeft());
}

TEST_F(OverlayWindowTest, StepsAsideWhileASheetCoversTheWindow) {
  m_window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_window));
  m_overlay->attach(&m_window);
  QDialog sheet(&m_window);
  sheet.setWindowModality(Qt::WindowModal);
  sheet.show();
  // This runs before the event loop gets a turn; pumping first could let the overlay hide and fail
  // the check.
  EXPECT_TRUE(m_overlay->isVisible()) << "sheets are gathered for a moment first";
  EXPECT_TRUE(vantry::test::pumpMainUntil([&] { return !m_overlay->isVisible(); }));

  sheet.hide();
  // Showing again is delayed in the same way, so the overlay is still hidden right after the sheet
  // closes.
  EXPECT_FALSE(m_overlay->isVisible()) << "nor uncovered at once";
  EXPECT_TRUE(vantry::test::pumpMainUntil([&] { return m_overlay->isVisible(); }));
}

}  // namespace
