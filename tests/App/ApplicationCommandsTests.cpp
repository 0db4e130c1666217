/*
 * Sends font size commands through the shared command router and checks that they reach the font
 * manager only while an application delegate exists. The font size outlives the test, so the old
 * one is put back at the end.
 */
#include "app/shell/AppDelegate.h"
#include "platform/ui/commands/CommandRouter.h"
#include "tests/App/AppTestSupport.h"
#include "themes/FontManager.h"

#include <QWidget>

#include <gtest/gtest.h>

using namespace vantry;
using namespace vantry::app;
using namespace vantry::app::test;

TEST(ApplicationCommands, FontSizeCommandsReachTheFontManagerFromAnyWindowWhileTheDelegateLives) {
  ControllerFixture fixture;
  auto& router = platform::ui::CommandRouter::shared();
  const double before = FontManager::fontSize();
  FontManager::setFontSize(12);
  QWidget window;
  const platform::ui::Command increase{QStringLiteral("increaseFontSize"), {}, Qt::NoModifier};
  // Alt goes with the half step: the plain increase takes 12 to 13, and this decrease takes 13 to
  // 12.5.
  const platform::ui::Command decrease{QStringLiteral("decreaseFontSize"), {}, Qt::AltModifier};
  {
    AppDelegate delegate(*fixture.controller);
    EXPECT_EQ(router.target(increase.name, &window), &delegate);
    EXPECT_TRUE(router.validate(decrease, &window).enabled);
    EXPECT_TRUE(router.send(increase, &window));
    EXPECT_EQ(FontManager::fontSize(), 13);
    EXPECT_TRUE(router.send(decrease, &window));
    EXPECT_EQ(FontManager::fontSize(), 12.5);
  }
  // A delegate that has gone is no longer the end of the chain.
  EXPECT_EQ(router.applicationDelegate(), nullptr);
  EXPECT_FALSE(router.send(increase, &window));
  EXPECT_EQ(FontManager::fontSize(), 12.5);
  FontManager::setFontSize(before);
}
