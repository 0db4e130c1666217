#include "app/shell/DestroyedWindowWatcher.h"

#include <QApplication>
#include <QPointer>
#include <QWindow>

#include <xcb/xcb.h>

namespace vantry::app {

DestroyedWindowWatcher::DestroyedWindowWatcher() {
  QCoreApplication::instance()->installNativeEventFilter(this);
}

DestroyedWindowWatcher::~DestroyedWindowWatcher() {
  if (QCoreApplication* application = QCoreApplication::instance())
    application->removeNativeEventFilter(this);
}

bool DestroyedWindowWatcher::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
  if (eventType != "xcb_generic_event_t") return false;
  const auto* event = static_cast<const xcb_generic_event_t*>(message);
  // The top bit marks an event another client sent; a destruction is only
  // believed from the server.
  if (event->response_type != XCB_DESTROY_NOTIFY) return false;
  nativeWindowDestroyed(WId(reinterpret_cast<const xcb_destroy_notify_event_t*>(event)->window));
  return false;
}

void DestroyedWindowWatcher::nativeWindowDestroyed(WId id) {
  if (id == 0) return;
  QPointer<QWidget> window;
  for (QWidget* candidate : QApplication::topLevelWidgets()) {
    // internalWinId, not winId: a window without a native one is not made one.
    if (candidate->internalWinId() == id) window = candidate;
  }
  if (!window) return;
  const bool shown = window->isVisible();
  // Hidden first, so that Qt knows it is not shown, then rid of the lost
  // native window, so that showing it makes a new one. Qt's last requests
  // on the lost one fail harmlessly.
  window->hide();
  if (QWindow* handle = window->windowHandle()) handle->destroy();
  // A menu or a tip that lost its window is only gone; nothing asks there.
  const Qt::WindowType type = window->windowType();
  if (!shown || type == Qt::Popup || type == Qt::ToolTip) return;
  window->show();
  if (window) window->close();
}

}  // namespace vantry::app
