/*
 * Hands an activation token to the Wayland compositor for one window's surface. The first call
 * that gets as far as a display and a surface builds a helper, which looks for the compositor's
 * activation global in a blocking round trip on a private event queue. Later calls reuse what it
 * found, or the fact that it found nothing.
 */
#include "app/shell/WindowActivation.h"

#include <qpa/qplatformnativeinterface.h>
#include <QGuiApplication>
#include <QWindow>

#include <wayland-client.h>

#include "xdg-activation-v1-client-protocol.h"

#include <cstring>

namespace vantry::app {

namespace {

// The compositor's activation global on one connection, bound once on a
// queue of this class's own, so that binding it dispatches none of the
// events Qt's queue holds.
class ActivationGlobal {
 public:
  explicit ActivationGlobal(wl_display* display) {
    m_queue = wl_display_create_queue(display);
    if (!m_queue) return;
    auto* wrapper = static_cast<wl_display*>(wl_proxy_create_wrapper(display));
    if (!wrapper) return;
    // Objects created through the wrapper inherit its queue, so the registry belongs to m_queue
    // from birth and none of its events can land on the default queue first.
    wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(wrapper), m_queue);
    wl_registry* registry = wl_display_get_registry(wrapper);
    wl_proxy_wrapper_destroy(wrapper);
    if (!registry) return;
    static const wl_registry_listener listener = {&ActivationGlobal::announced, &ActivationGlobal::removed};
    wl_registry_add_listener(registry, &listener, this);
    // Blocks until the compositor has answered; by then announced() has run for the globals it
    // listed, and the registry is no longer needed. The bound activation object outlives it.
    wl_display_roundtrip_queue(display, m_queue);
    wl_registry_destroy(registry);
  }

  xdg_activation_v1* activation() const { return m_activation; }

 private:
  static void announced(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t) {
    auto* self = static_cast<ActivationGlobal*>(data);
    // Called once per global; the first one with the activation interface's name is kept.
    if (self->m_activation || std::strcmp(interface, xdg_activation_v1_interface.name) != 0) return;
    self->m_activation =
        static_cast<xdg_activation_v1*>(wl_registry_bind(registry, name, &xdg_activation_v1_interface, 1));
  }
  static void removed(void*, wl_registry*, uint32_t) {}

  wl_event_queue* m_queue = nullptr;
  xdg_activation_v1* m_activation = nullptr;
};

}  // namespace

bool WindowActivation::activate(QWindow& window, const QString& token) {
  if (token.isEmpty() || !QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) return false;
  QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
  if (!native || !window.handle()) return false;
  auto* display = static_cast<wl_display*>(native->nativeResourceForIntegration("wl_display"));
  auto* surface = static_cast<wl_surface*>(native->nativeResourceForWindow("surface", &window));
  if (!display || !surface) return false;
  // Qt's connection lasts as long as the application; so does the global.
  static const ActivationGlobal* const global = new ActivationGlobal(display);
  if (!global->activation()) return false;
  xdg_activation_v1_activate(global->activation(), token.toUtf8().constData(), surface);
  // Requests wait in the client's buffer until a flush. True therefore means that the request was
  // issued, not that the compositor granted it.
  wl_display_flush(display);
  return true;
}

}  // namespace vantry::app
