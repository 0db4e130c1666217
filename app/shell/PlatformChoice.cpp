/*
 * Decides from three environment variables and the plugin folder whether Qt should start on xcb.
 * The decision itself is a pure function of its arguments; applyFallback() gathers the real values
 * and writes the result.
 */
#include "app/shell/PlatformChoice.h"

#include <QDir>
#include <QLibraryInfo>

namespace vantry::app {

namespace {
std::optional<QByteArray> variable(const char* name) {
  // A variable set to the empty string counts as unset, so an empty QT_QPA_PLATFORM still leads to
  // the wayland case.
  if (qEnvironmentVariableIsEmpty(name)) return std::nullopt;
  return qgetenv(name);
}
}  // namespace

QByteArray PlatformChoice::fallback(const Environment& environment, bool waylandPluginPresent) {
  const bool wayland = !environment.qpaPlatform || *environment.qpaPlatform == "wayland";
  if (!wayland || !environment.waylandDisplay || waylandPluginPresent || !environment.display) return {};
  return QByteArrayLiteral("xcb");
}

bool PlatformChoice::hasWaylandPlugin(const QString& pluginsFolder) {
  // A missing folder lists no entries and so reads as no plugin.
  const QDir platforms(pluginsFolder + QStringLiteral("/platforms"));
  return !platforms.entryList({QStringLiteral("libqwayland-*.so")}, QDir::Files).isEmpty();
}

void PlatformChoice::applyFallback() {
  // QLibraryInfo answers Qt's own plugin folder before any application
  // object exists, which is where Debian's qt6-wayland puts its plugins.
  const QByteArray platform =
      fallback({variable("QT_QPA_PLATFORM"), variable("WAYLAND_DISPLAY"), variable("DISPLAY")},
               hasWaylandPlugin(QLibraryInfo::path(QLibraryInfo::PluginsPath)));
  if (!platform.isEmpty()) qputenv("QT_QPA_PLATFORM", platform);
}

}  // namespace vantry::app
