/*
 * Sends real key presses to two windows and checks that the keyboard focus can be seen, in one by
 * reading pixels from a rendered list, in the other by asking for the state a style would receive.
 * Both tests switch the focus ring on first and then activate their window, because QApplication
 * reports a focus widget only for the active window.
 */
#include "app/shell/AppDelegate.h"
#include "app/shell/PreferencesWindow.h"
#include "app/welcome/WelcomeWindow.h"
#include "platform/ui/appearance/Appearance.h"
#include "platform/ui/controls/FocusRing.h"
#include "tests/App/AppTestSupport.h"
#include "tests/common/TestSupport.h"

#include <QApplication>
#include <QFile>
#include <QListWidget>
#include <QStyleOption>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>

using namespace vantry::app;
using namespace vantry::app::test;

namespace {

// What a style sees of a control when it decides whether to draw focus.
bool styleDrawsFocus(const QWidget& control) {
  QStyleOption option;
  option.initFrom(&control);
  // Both flags are needed. State_HasFocus is also set after a mouse click, while initFrom takes
  // State_KeyboardFocusChange from an attribute of the control's window.
  return (option.state & QStyle::State_HasFocus) && (option.state & QStyle::State_KeyboardFocusChange);
}

void activate(QWidget& window) {
  window.show();
  window.activateWindow();
  QApplication::setActiveWindow(&window);
  // A fatal assertion leaves only this function. The calling test goes on, with the failure
  // recorded.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
}

// The stop after the three buttons is the list of recent documents: a ring
// round it shows where the keyboard is, in either appearance, whatever its
// rows draw.
TEST(FocusIndication, TheWelcomeWindowsRecentListShowsTheFocus) {
  platform::ui::FocusRing::showInEveryWindow();
  for (const bool dark : {false, true}) {
    SCOPED_TRACE(dark ? "dark" : "light");
    ControllerFixture fixture;
    fixture.controller->finishLaunching();
    const QUrl file = fixture.file(QStringLiteral("a.txt"));
    QFile written(file.toLocalFile());
    ASSERT_TRUE(written.open(QIODevice::WriteOnly));
    written.write("text\n");
    written.close();
    fixture.controller->noteNewRecentDocumentUrl(file);
    auto window = std::make_unique<WelcomeWindow>(*fixture.controller);
    window->setPalette(platform::ui::Appearance::palette(dark));
    auto* list = window->findChild<QListWidget*>(QStringLiteral("WelcomeRecentList"));
    // Pumps until the noted file has its row, so that the list is filled before the keyboard
    // reaches it.
    ASSERT_TRUE(vantry::test::pumpMainUntil([&] { return list->count() == 1; }));
    activate(*window);

    // Ten presses bound the search, so a list out of reach fails the assertion below instead of
    // looping. While nothing has focus, the key goes to the window.
    for (int step = 0; step < 10 && QApplication::focusWidget() != list; ++step)
      QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : window.get(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), list);
    const QColor ring = platform::ui::FocusRing::color(window->palette());
    // Samples the middle of the top edge, then of the bottom one: for a list 300 by 200, the
    // points (150, 0) and (150, 199).
    EXPECT_EQ(list->grab().toImage().pixelColor(list->width() / 2, 0), ring);
    EXPECT_EQ(list->grab().toImage().pixelColor(list->width() / 2, list->height() - 1), ring);
    if (const char* folder = std::getenv("VANTRY_GRAB_DIR"))
      window->grab().save(
          QStringLiteral("%1/welcome-recent-list-focused-%2.png")
              .arg(QString::fromLocal8Bit(folder), dark ? QStringLiteral("dark") : QStringLiteral("light")));

    // Away from the list, the ring goes.
    QTest::keyClick(list, Qt::Key_Tab);
    ASSERT_NE(QApplication::focusWidget(), list);
    EXPECT_NE(list->grab().toImage().pixelColor(list->width() / 2, 0), ring);
  }
}

TEST(FocusIndication, PreferencesShowTheFocusTheyOpenWith) {
  platform::ui::FocusRing::showInEveryWindow();
  ControllerFixture fixture;
  AppDelegate delegate(*fixture.controller);
  delegate.showPreferences();
  PreferencesWindow* window = delegate.preferencesWindow();
  ASSERT_TRUE(window);
  activate(*window);
  QWidget* focused = QApplication::focusWidget();
  ASSERT_TRUE(focused);
  EXPECT_EQ(focused->window(), window);
  // No key has been pressed, so the window has to open with the keyboard state already set.
  EXPECT_TRUE(styleDrawsFocus(*focused));
  window->close();
}

}  // namespace
