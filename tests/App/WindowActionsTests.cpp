/*
 * Sends commands, clicks and keys to real windows and checks what becomes of them. A controller
 * fixture is built first in each test and the AppDelegate on top of it, so that the delegate goes
 * away before the controller it was given. Closing a window leaves its deletion pending, so the
 * welcome tests flush the event queue before they look at the delegate again or end.
 */
#include "app/comparison/ComparisonDocument.h"
#include "app/comparison/ComparisonWindowController.h"
#include "app/shell/AppDelegate.h"
#include "app/shell/ApplicationCommands.h"
#include "app/shell/MainMenu.h"
#include "platform/ui/commands/CommandRouter.h"
#include "tests/App/AppTestSupport.h"
#include "tests/PlatformUi/ScriptedDialogs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QPointer>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace vantry;
using namespace vantry::app;

namespace {

// A deferred deletion waits for an event loop, which the test body does not run, so it is
// delivered by hand. The null receiver means the pending deletions of all objects.
void deleteClosedWindows() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

// The distance is the sum of both axes and leaves room for integer rounding: one pixel off each
// way gives 2 and passes, two across and one down gives 3 and fails.
bool centredOnScreen(const QWidget& window) {
  const QPoint screen = QGuiApplication::primaryScreen()->availableGeometry().center();
  return (window.frameGeometry().center() - screen).manhattanLength() <= 2;
}

TEST(WindowActions, TheWelcomeCommandReusesTheWindowWhereItIsAndCentresANewOne) {
  vantry::app::test::ControllerFixture controller;
  AppDelegate delegate(*controller.controller);
  auto& router = platform::ui::CommandRouter::shared();
  // The sender is a bare widget with no tie to the welcome window, so the command has to work from
  // elsewhere.
  QWidget other;
  const platform::ui::Command welcome{applicationCommands::kShowWelcome, {}, Qt::NoModifier};
  ASSERT_TRUE(router.send(welcome, &other));
  QPointer<WelcomeWindow> first = delegate.welcomeWindow();
  ASSERT_TRUE(first);
  EXPECT_TRUE(first->isVisible());
  EXPECT_TRUE(centredOnScreen(*first));
  ASSERT_NE(MainMenu::menuBar(first), nullptr) << "the welcome window has the menus too";

  // Away from the centre, a window that was wrongly centred again would show. The position is read
  // back because the window system may not grant exactly 20, 20.
  first->move(20, 20);
  const QPoint moved = first->pos();
  ASSERT_TRUE(router.send(welcome, &other));
  EXPECT_EQ(delegate.welcomeWindow(), first.data());
  EXPECT_EQ(first->pos(), moved) << "a window that existed keeps its place";

  // The QPointer turns null only when the window is really deleted, which the flush brings about.
  // The next command then has to build a new window.
  first->close();
  deleteClosedWindows();
  EXPECT_FALSE(first);
  EXPECT_EQ(delegate.welcomeWindow(), nullptr);
  ASSERT_TRUE(router.send(welcome, &other));
  ASSERT_NE(delegate.welcomeWindow(), nullptr);
  EXPECT_TRUE(centredOnScreen(*delegate.welcomeWindow()));
  delegate.welcomeWindow()->close();
  deleteClosedWindows();
}

TEST(WindowActions, TheWelcomeWindowsVersionOpensTheReleaseNotes) {
  vantry::app::test::ControllerFixture controller;
  AppDelegate delegate(*controller.controller);
  // Has to exist before the click, so that what the click opens lands in its list.
  vantry::test::RecordingWorkspace workspace;
  delegate.showWelcome();
  auto* version =
      delegate.welcomeWindow()->findChild<QAbstractButton*>(QStringLiteral("WelcomeVersionButton"));
  ASSERT_NE(version, nullptr);
  version->click();
  ASSERT_EQ(workspace.opened.size(), 1);
  EXPECT_EQ(workspace.opened[0].fileName(), QStringLiteral("release-notes.html"));
  delegate.welcomeWindow()->close();
  deleteClosedWindows();
}

TEST(WindowActions, CloseWindowsKeyClosesTheWindowThroughItsController) {
  vantry::app::test::ControllerFixture controller;
  AppDelegate delegate(*controller.controller);
  auto document = std::make_shared<ComparisonDocument>();
  document->makeWindowControllers();
  ComparisonWindowController* windowController = document->comparisonWindowController();
  windowController->showWindow();
  QPointer<QWidget> window = windowController->window();
  ASSERT_NE(MainMenu::menuBar(window), nullptr);
  window->activateWindow();
  // Qt matches a window's shortcuts only while that window is active, so the key must wait for
  // this.
  ASSERT_TRUE(QTest::qWaitForWindowActive(window));
  QSignalSpy closed(document.get(), &platform::ui::Document::closed);
  QTest::keyClick(window, Qt::Key_W, Qt::ControlModifier);
  // The window may be deleted by now or just hidden, and either counts as closed.
  EXPECT_FALSE(window && window->isVisible());
  EXPECT_EQ(closed.count(), 1) << "the last window of its document closes the document";
}

}  // namespace
