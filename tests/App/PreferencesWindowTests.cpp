/*
 * Checks the life and layout of the preferences window. Tests that go through the application
 * delegate open it by command or directly, then close it and flush deferred deletions, since the
 * delegate must report no window before the next opening makes a new one. The layout tests build
 * the window themselves, with the default pane or with two, and measure it once shown. Selection
 * is followed in both directions between the sidebar and the model, with the pane view changing
 * along.
 */
#include "app/shell/AppDelegate.h"
#include "app/shell/AppearancesPane.h"
#include "app/shell/MainMenu.h"
#include "app/shell/PreferencesModel.h"
#include "app/shell/PreferencesWindow.h"
#include "platform/ui/commands/CommandRouter.h"
#include "tests/App/AppTestSupport.h"

#include <QApplication>
#include <QLabel>
#include <QLayout>
#include <QListWidget>
#include <QMainWindow>
#include <QScreen>
#include <QSplitter>
#include <QTest>

#include <gtest/gtest.h>

using namespace vantry;
using namespace vantry::app;
using namespace vantry::app::test;

namespace {

// A deferred deletion normally waits for control to return to the event loop, which does not
// happen inside a test body. Sending these events for all receivers carries it out now, so that
// guarded pointers become null.
void deleteClosedWindows() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

// Compares centres including the window frame. The two pixels allow for rounding: one off on each
// axis adds up to 2 and passes, two off on one and one on the other gives 3 and fails.
bool centredOnScreen(const QWidget& window) {
  const QPoint screen = QGuiApplication::primaryScreen()->availableGeometry().center();
  return (window.frameGeometry().center() - screen).manhattanLength() <= 2;
}

// The name is captured by value, so the pane can build its label long after the argument is gone.
// The label belongs to the parent it is given.
PreferencePane labelPane(const QString& name) {
  return {name, QStringLiteral("gear"),
          [name](QWidget* parent) -> QWidget* { return new QLabel(name, parent); }};
}

}  // namespace

TEST(PreferencesWindow, TheCommandOpensOneWindowAndRaisesItAgain) {
  ControllerFixture fixture;
  AppDelegate delegate(*fixture.controller);
  auto& router = platform::ui::CommandRouter::shared();
  QMainWindow other;
  // The shortcut pressed further down comes from these menus, so the window needs them before any
  // key is sent.
  ASSERT_NE(MainMenu::install(&other), nullptr);
  other.show();
  const platform::ui::Command show{QStringLiteral("showPreferences"), {}, Qt::NoModifier};
  ASSERT_TRUE(router.send(show, &other));
  QPointer<PreferencesWindow> first = delegate.preferencesWindow();
  ASSERT_TRUE(first);
  EXPECT_TRUE(first->isVisible());
  EXPECT_TRUE(centredOnScreen(*first));

  // Ctrl+, from the menus of any window brings the same window forward
  // where it is.
  first->move(10, 10);
  // Read back instead of assuming (10, 10), as the window system may place the window elsewhere.
  // What counts is that raising it leaves it there.
  const QPoint moved = first->pos();
  // The window is made active first because a shortcut reaches the menus of the active window, and
  // the preferences window may have taken the focus.
  const auto pressCtrlComma = [&other] {
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    QTest::keyClick(&other, Qt::Key_Comma, Qt::ControlModifier);
  };
  pressCtrlComma();
  EXPECT_EQ(delegate.preferencesWindow(), first.data());
  EXPECT_EQ(first->pos(), moved);
  EXPECT_EQ(QApplication::topLevelWidgets().count(first.data()), 1);

  // Closed, the next opening makes a new window, centred again.
  first->close();
  deleteClosedWindows();
  EXPECT_FALSE(first);
  EXPECT_EQ(delegate.preferencesWindow(), nullptr);
  pressCtrlComma();
  ASSERT_NE(delegate.preferencesWindow(), nullptr);
  EXPECT_TRUE(centredOnScreen(*delegate.preferencesWindow()));
  // The new window starts on the Appearances pane, with nothing chosen by the test.
  EXPECT_TRUE(delegate.preferencesWindow()->model().selectedPane() == PreferencePane::appearances());
}

TEST(PreferencesWindow, OnePaneShowsAloneAtTheSizeOfItsContent) {
  PreferencesWindow window;
  EXPECT_EQ(window.sidebar(), nullptr);
  EXPECT_EQ(window.findChild<QLabel*>(QStringLiteral("categories")), nullptr);
  ASSERT_NE(qobject_cast<AppearancesPane*>(window.paneView()), nullptr);
  window.show();
  QApplication::processEvents();
  EXPECT_GE(window.paneView()->width(), 460);
  const QRect pane = window.paneView()->geometry();
  EXPECT_EQ(pane.top(), 20);
  EXPECT_EQ(pane.left(), 48);
  // QRect::right() is left + width - 1, hence the extra 1. A pane 460 wide at left 48 has its
  // right edge at 507, and in a window 556 wide that leaves 556 - 507 - 1 = 48. The bottom margin
  // is computed the same way.
  EXPECT_EQ(window.width() - pane.right() - 1, 48);
  EXPECT_EQ(window.height() - pane.bottom() - 1, 40);
  // With this constraint the layout holds the window at its size hint, so the user cannot resize
  // it.
  EXPECT_EQ(window.layout()->sizeConstraint(), QLayout::SetFixedSize);
}

TEST(PreferencesWindow, TwoPanesShowASidebarOfCategoriesThatCannotCollapse) {
  PreferencesWindow window({PreferencePane::appearances(), labelPane(QStringLiteral("Other"))});
  ASSERT_NE(window.sidebar(), nullptr);
  QListWidget& sidebar = *window.sidebar();
  ASSERT_EQ(sidebar.count(), 2);
  EXPECT_EQ(sidebar.item(0)->text(), QStringLiteral("Appearances"));
  EXPECT_EQ(sidebar.item(1)->text(), QStringLiteral("Other"));
  EXPECT_EQ(window.findChild<QLabel*>(QStringLiteral("categories"))->text(), QStringLiteral("Categories"));
  EXPECT_EQ(sidebar.currentRow(), 0);
  EXPECT_NE(qobject_cast<AppearancesPane*>(window.paneView()), nullptr);

  window.show();
  QApplication::processEvents();
  EXPECT_EQ(sidebar.parentWidget()->width(), 180);
  EXPECT_EQ(window.paneView()->parentWidget()->width(), 500);
  // The two sides take 180 + 500 = 680, which leaves one pixel of the window's width beyond them.
  EXPECT_EQ(window.width(), 681);
  EXPECT_EQ(window.minimumHeight(), 220);
  EXPECT_EQ(window.maximumHeight(), 600);
  EXPECT_FALSE(window.findChild<QSplitter*>()->childrenCollapsible());

  // Selecting a row must reach the model and replace the pane's view, here by the plain label of
  // the second pane.
  sidebar.setCurrentRow(1);
  ASSERT_TRUE(window.model().selectedPane());
  EXPECT_EQ(window.model().selectedPane()->name, QStringLiteral("Other"));
  ASSERT_NE(qobject_cast<QLabel*>(window.paneView()), nullptr);

  // Another record of the same name selects that row.
  window.model().setSelectedPane(labelPane(QStringLiteral("Appearances")));
  EXPECT_EQ(sidebar.currentRow(), 0);
  // No selection is a valid state: the view goes away and the list reports -1, Qt's value for no
  // current row.
  window.model().setSelectedPane(std::nullopt);
  EXPECT_EQ(window.paneView(), nullptr);
  EXPECT_EQ(sidebar.currentRow(), -1);
}

TEST(PreferencesWindow, EscapeAndCtrlWCloseIt) {
  ControllerFixture fixture;
  AppDelegate delegate(*fixture.controller);
  struct Case {
    const char* name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
  };
  const std::vector<Case> cases = {
      {"Escape", Qt::Key_Escape, Qt::NoModifier},
      {"Ctrl+W", Qt::Key_W, Qt::ControlModifier},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    delegate.showPreferences();
    // Guarded, because the key press may lead to the window's destruction while the test still
    // refers to it.
    QPointer<PreferencesWindow> window = delegate.preferencesWindow();
    ASSERT_TRUE(window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    // Wherever the focus is inside it.
    QWidget* focus = QApplication::focusWidget();
    // The key goes to the focused widget when that lies in this window, so closing has to work
    // from inside a child too; otherwise the window itself receives it.
    QTest::keyClick(focus && focus->window() == window ? focus : window.data(), c.key, c.modifiers);
    // Passes whether the window is merely hidden or already destroyed; the flush below then
    // requires it to be gone.
    EXPECT_FALSE(window && window->isVisible());
    deleteClosedWindows();
    EXPECT_FALSE(window);
    EXPECT_EQ(delegate.preferencesWindow(), nullptr);
  }
}
