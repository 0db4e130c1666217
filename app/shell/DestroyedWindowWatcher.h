#pragma once

#include <QAbstractNativeEventFilter>
#include <QWidget>

namespace vantry::app {

// Another X client may destroy one of the application's windows (xdotool,
// a window manager's kill). Qt goes on taking such a window for shown, so
// that showing it again does nothing and every later start that asks for
// the application is answered with a window no one sees. The watcher lets
// Qt give up the lost native window and closes the window as its close
// button would: shown anew with a native window of its own first, so that
// a document that asks before closing asks in a window the user sees.
// Installed on the application while it lives; main thread only.
class DestroyedWindowWatcher : public QAbstractNativeEventFilter {
 public:
  DestroyedWindowWatcher();
  ~DestroyedWindowWatcher() override;
  DestroyedWindowWatcher(const DestroyedWindowWatcher&) = delete;
  DestroyedWindowWatcher& operator=(const DestroyedWindowWatcher&) = delete;

  // Takes X's DestroyNotify of a top-level window's native window; never
  // filters the event out.
  bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

  // The top-level window whose native window was `id` has lost it; any
  // other id (a window Qt itself destroyed and has since let go) is left.
  static void nativeWindowDestroyed(WId id);
};

}  // namespace vantry::app
