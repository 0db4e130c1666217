#include "app/shell/PlatformChoice.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <vector>

using vantry::app::PlatformChoice;

// X11 stands in only for a missing wayland plugin in a Wayland session that
// also has an X display; an explicit choice of anything else stands.
TEST(PlatformChoice, FallsBackToX11OnlyForAMissingWaylandPluginWithADisplay) {
  struct Case {
    const char* name;
    PlatformChoice::Environment environment;
    bool pluginPresent;
    QByteArray expected;
  };
  const QByteArray wayland = "wayland-0";
  const QByteArray x11 = ":0";
  const std::vector<Case> cases = {
      {"Wayland session without the plugin, with a display", {std::nullopt, wayland, x11}, false, "xcb"},
      {"Wayland session with the plugin", {std::nullopt, wayland, x11}, true, {}},
      {"without the plugin and no display: Qt's own error", {std::nullopt, wayland, std::nullopt}, false, {}},
      {"X11 session", {std::nullopt, std::nullopt, x11}, false, {}},
      {"no session at all", {}, false, {}},
      {"the session names wayland, without the plugin", {QByteArray("wayland"), wayland, x11}, false, "xcb"},
      {"the session names wayland, with the plugin", {QByteArray("wayland"), wayland, x11}, true, {}},
      {"a list of platforms", {QByteArray("wayland;xcb"), wayland, x11}, false, {}},
      {"an explicit offscreen", {QByteArray("offscreen"), wayland, x11}, false, {}},
      {"an explicit xcb", {QByteArray("xcb"), wayland, x11}, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(PlatformChoice::fallback(c.environment, c.pluginPresent), c.expected);
  }
}

// Any of the wayland plugins counts (Debian ships one per kind of buffer);
// other platforms' plugins do not.
TEST(PlatformChoice, FindsAWaylandPluginInThePlatformsFolder) {
  QTemporaryDir plugins;
  ASSERT_TRUE(plugins.isValid());
  EXPECT_FALSE(PlatformChoice::hasWaylandPlugin(plugins.path()));
  ASSERT_TRUE(QDir(plugins.path()).mkdir(QStringLiteral("platforms")));
  const auto add = [&](const char* name) {
    QFile file(plugins.path() + QStringLiteral("/platforms/") + QLatin1String(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  };
  add("libqxcb.so");
  add("libqoffscreen.so");
  EXPECT_FALSE(PlatformChoice::hasWaylandPlugin(plugins.path()));
  add("libqwayland-egl.so");
  EXPECT_TRUE(PlatformChoice::hasWaylandPlugin(plugins.path()));
}
