#include "app/shell/PlatformChoice.h"
#include "tests/common/TestSupport.h"
#include "tests/common/Unprivileged.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>

using vantry::app::PlatformChoice;

namespace {

constexpr std::chrono::seconds kTimeout(30);

// Ends the process with the test, however it ends.
class Running {
 public:
  explicit Running(QProcess& process) : m_process(process) {}
  ~Running() {
    if (m_process.state() == QProcess::NotRunning) return;
    m_process.terminate();
    if (!m_process.waitForFinished(5000)) m_process.kill();
    m_process.waitForFinished();
  }

 private:
  QProcess& m_process;
};

// A headless compositor that the application can be started under.
struct Compositor {
  QString program;
  QStringList arguments;
  // Variables of its own, beside the session's.
  QStringList variables;
  // Known to offer the activation protocol, which the token then goes by.
  bool offersActivation;
};

// As a user of a Wayland session meets it: under a compositor of its own,
// with no X display and no platform named, the application starts on
// Wayland, shows its welcome window under the desktop entry's name, and a
// second start is answered by it, handing a compositor that offers
// activation the launcher's token. The libwayland protocol log shows what
// the application asked of the compositor.
void startsAndComesForward(const Compositor& compositorToRun) {
  if (!PlatformChoice::hasWaylandPlugin(QLibraryInfo::path(QLibraryInfo::PluginsPath)))
    GTEST_SKIP() << "Qt's wayland platform plugin is not installed";

  // The compositor's socket and the application's hand-off socket both
  // live in this folder, away from any other session.
  QTemporaryDir runtime;
  ASSERT_TRUE(runtime.isValid());
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY", "XDG_ACTIVATION_TOKEN",
                           "XDG_SESSION_TYPE", "DESKTOP_STARTUP_ID"})
    environment.remove(QLatin1String(name));
  environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());

  QProcess compositor;
  QProcessEnvironment compositorEnvironment = environment;
  for (const QString& variable : compositorToRun.variables)
    compositorEnvironment.insert(variable.section(QLatin1Char('='), 0, 0),
                                 variable.section(QLatin1Char('='), 1));
  compositor.setProcessEnvironment(compositorEnvironment);
  compositor.setProcessChannelMode(QProcess::MergedChannels);
  compositor.start(compositorToRun.program, compositorToRun.arguments);
  const Running compositorRuns(compositor);
  // The socket is the one the compositor names itself.
  QString socket;
  ASSERT_TRUE(vantry::test::pumpMainUntil(
      [&] {
        const QStringList sockets =
            QDir(runtime.path()).entryList({QStringLiteral("wayland-*")}, QDir::System | QDir::Files);
        for (const QString& name : sockets) {
          if (!name.endsWith(QLatin1String(".lock"))) socket = name;
        }
        return !socket.isEmpty() || compositor.state() == QProcess::NotRunning;
      },
      kTimeout));
  ASSERT_EQ(compositor.state(), QProcess::Running) << compositor.readAll().constData();

  environment.insert(QStringLiteral("WAYLAND_DISPLAY"), socket);
  environment.insert(QStringLiteral("WAYLAND_DEBUG"), QStringLiteral("client"));
  QProcess application;
  application.setProcessEnvironment(environment);
  application.setProcessChannelMode(QProcess::MergedChannels);
  QByteArray log;
  QObject::connect(&application, &QProcess::readyRead, [&] { log += application.readAll(); });
  application.start(QStringLiteral(VANTRY_APP_PATH), {});
  const Running applicationRuns(application);
  const auto logged = [&](const QByteArray& line) {
    return vantry::test::pumpMainUntil(
               [&] { return log.contains(line) || application.state() == QProcess::NotRunning; }, kTimeout) &&
           log.contains(line);
  };
  EXPECT_TRUE(logged(".set_app_id(\"com.quendar.Vantry\")")) << log.right(4000).constData();
  ASSERT_TRUE(logged(".set_title(\"Welcome to Vantry\")")) << log.right(4000).constData();
  // Drawn: the window's first buffer reached the compositor.
  const qsizetype titled = log.indexOf(".set_title(\"Welcome to Vantry\")");
  ASSERT_TRUE(vantry::test::pumpMainUntil(
      [&] {
        return log.indexOf(".attach(wl_buffer@", titled) > 0 || application.state() != QProcess::Running;
      },
      kTimeout))
      << log.right(4000).constData();
  ASSERT_EQ(application.state(), QProcess::Running) << log.right(4000).constData();

  // Asked for again, it is the running application that answers.
  QProcess second;
  QProcessEnvironment launched = environment;
  launched.remove(QStringLiteral("WAYLAND_DEBUG"));
  launched.insert(QStringLiteral("XDG_ACTIVATION_TOKEN"), QStringLiteral("launcher-token-42"));
  second.setProcessEnvironment(launched);
  second.start(QStringLiteral(VANTRY_APP_PATH), {});
  const Running secondRuns(second);
  ASSERT_TRUE(second.waitForFinished(int(std::chrono::milliseconds(kTimeout).count())));
  EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardError().constData();
  EXPECT_EQ(application.state(), QProcess::Running);
  // A compositor that offers activation gets the launcher's token for the
  // window (Debian 12's weston offers none).
  if (compositorToRun.offersActivation) {
    EXPECT_TRUE(log.contains("\"xdg_activation_v1\"")) << log.right(4000).constData();
  }
  if (log.contains("\"xdg_activation_v1\"")) {
    EXPECT_TRUE(logged(".activate(\"launcher-token-42\", wl_surface@")) << log.right(4000).constData();
  }
}

}  // namespace

TEST(WaylandSession, TheApplicationStartsAndComesForwardWithTheLaunchersToken) {
  const QString weston = QStandardPaths::findExecutable(QStringLiteral("weston"));
  if (weston.isEmpty()) GTEST_SKIP() << "weston is not installed";
  startsAndComesForward({weston,
                         {QStringLiteral("--backend=headless-backend.so"), QStringLiteral("--no-config"),
                          QStringLiteral("--idle-time=0"), QStringLiteral("--socket=wayland-test")},
                         {},
                         false});
}

// sway's headless backend offers activation, which the window then gets
// with the token. sway refuses to start as the superuser.
TEST(WaylandSession, ACompositorThatOffersActivationGetsTheLaunchersToken) {
  const QString sway = QStandardPaths::findExecutable(QStringLiteral("sway"));
  if (sway.isEmpty()) GTEST_SKIP() << "sway is not installed";
  VANTRY_TEST_AS_UNPRIVILEGED_USER();
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  QFile configuration(folder.filePath(QStringLiteral("config")));
  ASSERT_TRUE(configuration.open(QIODevice::WriteOnly));
  configuration.close();
  startsAndComesForward({sway,
                         {QStringLiteral("--config"), configuration.fileName()},
                         {QStringLiteral("WLR_BACKENDS=headless"), QStringLiteral("WLR_RENDERER=pixman"),
                          QStringLiteral("WLR_LIBINPUT_NO_DEVICES=1")},
                         true});
}
