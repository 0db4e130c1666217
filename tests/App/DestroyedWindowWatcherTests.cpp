/*
 * Checks how DestroyedWindowWatcher answers an X11 notice that a native window of the application
 * is gone. The tests build the xcb event by hand and pass it straight to nativeEventFilter(), then
 * compare visibility, close requests and native window ids. The id has to be read before the event
 * is delivered, as it both addresses the event and shows afterwards whether the window got a new
 * one.
 */
#include "app/shell/DestroyedWindowWatcher.h"

#include <QCloseEvent>
#include <QWindow>

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <memory>

using namespace vantry::app;

namespace {

// A window whose close button is answered with a question, as an edited
// document's is: the close is refused for now.
class AskingWindow : public QWidget {
 public:
  int closeRequests = 0;

 protected:
  void closeEvent(QCloseEvent* event) override {
    ++closeRequests;
    // An ignored close event makes QWidget keep the window open.
    event->ignore();
  }
};

// Leaves the high bit of response_type clear, which marks the event as coming from the server
// itself.
xcb_destroy_notify_event_t destroyNotify(WId id) {
  xcb_destroy_notify_event_t event{};
  event.response_type = XCB_DESTROY_NOTIFY;
  event.event = xcb_window_t(id);
  event.window = xcb_window_t(id);
  return event;
}

bool hasNativeWindow(const QWidget& window) {
  // A QWindow can exist without its platform window, so both are asked for.
  return window.windowHandle() && window.windowHandle()->handle();
}

TEST(DestroyedWindowWatcher, AWindowDestroyedFromOutsideIsClosedAndShowsAgainInANewNativeWindow) {
  DestroyedWindowWatcher watcher;
  AskingWindow asking;
  QWidget plain;
  // The cast gives both list elements one type, which the braced list needs for its deduction.
  for (QWidget* window : {static_cast<QWidget*>(&asking), &plain}) window->show();
  // internalWinId() only reports the id, whereas winId() would create a native window if there
  // were none.
  const WId askingId = asking.internalWinId();
  const WId plainId = plain.internalWinId();

  xcb_destroy_notify_event_t event = destroyNotify(plainId);
  watcher.nativeEventFilter("xcb_generic_event_t", &event, nullptr);
  EXPECT_FALSE(plain.isVisible()) << "closed as its close button would close it";
  plain.show();
  EXPECT_TRUE(hasNativeWindow(plain));
  EXPECT_NE(plain.internalWinId(), plainId) << "shown again, it is not the lost one";

  event = destroyNotify(askingId);
  watcher.nativeEventFilter("xcb_generic_event_t", &event, nullptr);
  // The close was asked for once and refused, yet the window must end up visible with a new native
  // id.
  EXPECT_EQ(asking.closeRequests, 1);
  EXPECT_TRUE(asking.isVisible()) << "a window that asks first stays, for the user to answer";
  EXPECT_TRUE(hasNativeWindow(asking));
  EXPECT_NE(asking.internalWinId(), askingId);
}

TEST(DestroyedWindowWatcher, AHiddenWindowThatLostItsNativeWindowShowsInANewOne) {
  DestroyedWindowWatcher watcher;
  QWidget window;
  window.show();
  const WId lost = window.internalWinId();
  // Hiding keeps the native window, so the id in the event still belongs to this widget.
  window.hide();
  xcb_destroy_notify_event_t event = destroyNotify(lost);
  watcher.nativeEventFilter("xcb_generic_event_t", &event, nullptr);
  EXPECT_FALSE(window.isVisible());
  window.show();
  EXPECT_TRUE(window.isVisible());
  EXPECT_NE(window.internalWinId(), lost);
}

TEST(DestroyedWindowWatcher, AMenuThatLostItsNativeWindowIsOnlyGone) {
  DestroyedWindowWatcher watcher;
  AskingWindow menu;
  // The popup flag is what sets this case apart: the same class as an ordinary window gets one
  // close request, here none.
  menu.setWindowFlags(Qt::Popup);
  menu.show();
  const WId lost = menu.internalWinId();
  xcb_destroy_notify_event_t event = destroyNotify(lost);
  watcher.nativeEventFilter("xcb_generic_event_t", &event, nullptr);
  EXPECT_FALSE(menu.isVisible());
  EXPECT_EQ(menu.closeRequests, 0) << "not shown again to be closed";
  menu.show();
  EXPECT_NE(menu.internalWinId(), lost);
}

TEST(DestroyedWindowWatcher, LeavesWhatIsNoServersDestructionOfOneOfItsWindows) {
  DestroyedWindowWatcher watcher;
  QWidget window;
  window.show();
  const WId id = window.internalWinId();
  struct Case {
    const char* name;
    QByteArray eventType;
    xcb_destroy_notify_event_t event;
  };
  xcb_destroy_notify_event_t sent = destroyNotify(id);
  // In the X11 protocol the high bit marks an event sent by a client: 17 for a destroy notice
  // becomes 145.
  sent.response_type |= 0x80;
  xcb_destroy_notify_event_t unmap = destroyNotify(id);
  unmap.response_type = XCB_UNMAP_NOTIFY;
  // Each entry differs from a genuine notice for this window in one respect: the id, the sender
  // bit, the event type or the platform name.
  const std::vector<Case> cases = {
      {"another client's window", "xcb_generic_event_t", destroyNotify(id + 1000)},
      {"an event another client sent", "xcb_generic_event_t", sent},
      {"another event", "xcb_generic_event_t", unmap},
      {"another platform's event", "windows_generic_MSG", destroyNotify(id)},
  };
  // Taken by copy, because the filter wants a pointer to a mutable event and `cases` is const.
  for (Case entry : cases) {
    SCOPED_TRACE(entry.name);
    // False lets the event go on to Qt's own handling.
    EXPECT_FALSE(watcher.nativeEventFilter(entry.eventType, &entry.event, nullptr));
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.internalWinId(), id);
  }
}

}  // namespace
