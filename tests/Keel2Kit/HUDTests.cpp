/*
 * Drives an overlay widget that covers its host and shows either a loading indicator or a message
 * that goes away after a fixed time. The tests change the overlay's state object and read the
 * outcome from the widget. The reset arrives on its own later, so they run the event loop until
 * the state signals a change.
 */
#include "Keel2Kit/compare/HUDState.h"
#include "Keel2Kit/compare/Keel2HUDView.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace vantry;
using Type = HUDState::Type;

TEST(HUD, MessageResetsItselfAndHidesTheIndicatorWhileShown) {
  QWidget host;
  host.resize(300, 200);
  Keel2HUDView hud(&host);
  host.show();
  EXPECT_FALSE(hud.showsBubble());
  EXPECT_EQ(hud.geometry(), host.rect()) << "laid over the whole host";
  EXPECT_TRUE(hud.testAttribute(Qt::WA_TransparentForMouseEvents)) << "clicks reach the views beneath";

  hud.state().setLoading(true);
  EXPECT_TRUE(hud.showsBubble());
  EXPECT_TRUE(hud.symbol().isEmpty()) << "the indicator has no symbol";

  hud.state().show(Type::loopToTop);
  EXPECT_EQ(hud.symbol(), QStringLiteral("arrow.2.squarepath"));
  QSignalSpy changes(&hud.state(), &HUDState::changed);
  ASSERT_TRUE(changes.wait(HUDState::kMessageMilliseconds + 500));
  EXPECT_EQ(hud.state().type(), Type::none);
  EXPECT_TRUE(hud.state().isLoading()) << "back to the indicator after the message";

  host.resize(500, 400);
  QApplication::processEvents();
  EXPECT_EQ(hud.geometry(), host.rect()) << "follows the host's size";
}

TEST(HUD, EveryMessageSchedulesItsOwnReset) {
  QWidget host;
  Keel2HUDView hud(&host);
  hud.state().show(Type::goToNextFile);
  QTest::qWait(HUDState::kMessageMilliseconds / 2);
  hud.state().show(Type::goToPreviousFile);
  EXPECT_EQ(hud.symbol(), QStringLiteral("arrow.up"));
  QSignalSpy changes(&hud.state(), &HUDState::changed);
  // With a message time of T, the messages are shown at 0 and T/2, and the first reset falls at T.
  // This wait starts at T/2, so it leaves about T/2 to spare.
  ASSERT_TRUE(changes.wait(HUDState::kMessageMilliseconds));
  EXPECT_EQ(hud.state().type(), Type::none) << "the first reset clears the second message too";
}
