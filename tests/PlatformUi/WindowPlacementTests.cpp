/*
 * Checks where WindowController puts windows, first on plain rectangles and then on real widgets.
 * The first test passes a frame and a list of screen areas to constrainedFrame, so it needs no
 * particular monitor layout. The second uses whatever primary screen the platform plugin offers,
 * and works out its rectangles from that screen's available area.
 */
#include "platform/ui/document/WindowController.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <gtest/gtest.h>

using platform::ui::WindowController;

// A frame is kept inside the available area of the screen it belongs to;
// one on a screen that is gone comes back to the primary screen.
TEST(WindowPlacement, AFrameIsKeptInsideTheAvailableScreenArea) {
  const QRect primary(0, 25, 1440, 875);
  const QRect right(1440, 0, 1920, 1080);
  struct Case {
    const char* name;
    QRect frame;
    QList<QRect> areas;
    QRect placed;
  };
  // The size shrinks only where it exceeds the area, then the position moves as little as needed.
  // A frame 800 wide at x 1000 would end at 1800, so on the 1440 wide screen it moves to 1440 -
  // 800 = 640. The frame at x 1300 has 140 columns on the primary screen and 660 on the second, so
  // it goes to the second: x becomes 1440, and y becomes 1080 - 600 = 480.
  const std::vector<Case> cases = {
      {"inside", {100, 100, 800, 600}, {primary}, {100, 100, 800, 600}},
      {"touching the edges", {0, 25, 1440, 875}, {primary}, {0, 25, 1440, 875}},
      {"partly off the right", {1000, 100, 800, 600}, {primary}, {640, 100, 800, 600}},
      {"partly off the bottom", {100, 700, 800, 600}, {primary}, {100, 300, 800, 600}},
      {"off the bottom right", {1400, 880, 800, 600}, {primary}, {640, 300, 800, 600}},
      {"above and left of the area", {-50, 0, 800, 600}, {primary}, {0, 25, 800, 600}},
      {"larger than the screen", {-100, -100, 2000, 1200}, {primary}, primary},
      {"wider than the screen", {300, 200, 1600, 400}, {primary}, {0, 200, 1440, 400}},
      {"on a screen that is gone", {2000, 300, 800, 600}, {primary}, {640, 300, 800, 600}},
      {"on the second screen", {2000, 300, 800, 600}, {primary, right}, {2000, 300, 800, 600}},
      {"off the second screen's right", {3100, 300, 800, 600}, {primary, right}, {2560, 300, 800, 600}},
      {"mostly on the second screen", {1300, 500, 800, 600}, {primary, right}, {1440, 480, 800, 600}},
      {"no screen at all", {5000, 5000, 800, 600}, {}, {5000, 5000, 800, 600}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(WindowController::constrainedFrame(c.frame, c.areas), c.placed);
  }
}

// Restoring and cascading keep the window's frame inside the screen it is
// shown on.
TEST(WindowPlacement, RestoringAndCascadingStayOnTheScreen) {
  const QScreen* screen = QGuiApplication::primaryScreen();
  ASSERT_NE(screen, nullptr);
  const QRect available = screen->availableGeometry();

  QWidget saved;
  saved.setGeometry(available.right() - 100, available.bottom() - 100, available.width() / 2,
                    available.height() / 2);
  QWidget restored;
  WindowController::restoreFrame(restored, saved.saveGeometry());
  EXPECT_TRUE(available.contains(restored.frameGeometry())) << "a frame saved partly off the screen";

  QWidget front;
  // The front window ends one column short of the right edge, so a step of 22 to the right cannot
  // fit, while there is room below it.
  front.setGeometry(available.right() - available.width() / 2, available.top() + 10, available.width() / 2,
                    available.height() / 2);
  QWidget cascaded;
  cascaded.resize(front.size());
  WindowController::cascade(cascaded, front, 22);
  EXPECT_TRUE(available.contains(cascaded.frameGeometry())) << "cascaded past the right edge";
  EXPECT_EQ(cascaded.y(), front.y() + 22) << "still offset where there is room";
}
