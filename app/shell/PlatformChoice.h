#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace vantry::app {

// Qt's choice of platform plugin, mended for one case: a Wayland session
// whose Qt lacks the wayland plugin runs through X11 when it has a display.
// Qt 6.4 falls back so by itself only when nothing names the platform; a
// session that exports QT_QPA_PLATFORM=wayland, as many do, makes it abort.
// Before the application object exists.
class PlatformChoice {
 public:
  // The environment variables the choice reads; absent when unset.
  struct Environment {
    std::optional<QByteArray> qpaPlatform;
    std::optional<QByteArray> waylandDisplay;
    std::optional<QByteArray> display;
  };

  // "xcb" when the platform would be wayland (QT_QPA_PLATFORM unset or
  // exactly "wayland", in a Wayland session), its plugin is missing and an X
  // display is there; empty when Qt's choice stands, as any other
  // QT_QPA_PLATFORM does.
  static QByteArray fallback(const Environment& environment, bool waylandPluginPresent);

  // Whether a wayland platform plugin is in `pluginsFolder`'s platforms.
  static bool hasWaylandPlugin(const QString& pluginsFolder);

  // Sets QT_QPA_PLATFORM to the fallback for this process, when it has one.
  static void applyFallback();
};

}  // namespace vantry::app
