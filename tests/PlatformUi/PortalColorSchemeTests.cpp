#include "platform/UserDefaults.h"
#include "platform/ui/appearance/Appearance.h"
#include "platform/ui/appearance/PortalColorScheme.h"
#include "tests/common/TestSupport.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

namespace {

using platform::ui::DesktopColorScheme;
using platform::ui::PortalColorScheme;
using Preference = DesktopColorScheme::Preference;
using vantry::test::pumpMainUntil;

// A message bus of the test's own, with no services but those the test
// puts on it.
class PrivateBus {
 public:
  PrivateBus() {
    QFile config(m_folder.filePath(QStringLiteral("bus.conf")));
    if (!config.open(QIODevice::WriteOnly)) return;
    // No service folders: nothing on this bus is started on demand.
    config.write(QStringLiteral("<busconfig><type>session</type><listen>unix:dir=%1</listen>"
                                "<auth>EXTERNAL</auth><policy context=\"default\">"
                                "<allow send_destination=\"*\" eavesdrop=\"true\"/>"
                                "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>")
                     .arg(m_folder.path())
                     .toUtf8());
    config.close();
    m_daemon.start(QStringLiteral("dbus-daemon"),
                   {QStringLiteral("--nofork"), QStringLiteral("--print-address=1"),
                    QStringLiteral("--config-file=") + config.fileName()});
    while (m_daemon.waitForReadyRead(10000) && !m_daemon.canReadLine()) {
    }
    m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
  }
  ~PrivateBus() {
    for (const QString& name : m_names) QDBusConnection::disconnectFromBus(name);
    m_daemon.kill();
    m_daemon.waitForFinished();
  }

  bool isRunning() const { return !m_address.isEmpty(); }
  // A new connection to the bus, closed with the bus.
  QDBusConnection connect() {
    const QString name = QStringLiteral("test-bus-%1").arg(m_names.size());
    m_names.append(name);
    return QDBusConnection::connectToBus(m_address, name);
  }

 private:
  QTemporaryDir m_folder;
  QProcess m_daemon;
  QString m_address;
  QStringList m_names;
};

// The portal's settings object: answers Read, and ReadOne unless it is of
// a portal older than that method, with its colour scheme.
class FakePortal : public QDBusVirtualObject {
 public:
  explicit FakePortal(bool hasReadOne) : m_hasReadOne(hasReadOne) {}

  std::optional<uint> scheme;

  bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
    const QList<QVariant> arguments = message.arguments();
    const bool asked = arguments.size() == 2 && arguments[0] == PortalColorScheme::kNamespace &&
                       arguments[1] == PortalColorScheme::kKey;
    QDBusMessage reply;
    if (message.member() == QLatin1String("ReadOne") && m_hasReadOne && asked && scheme) {
      reply = message.createReply(QVariant::fromValue(QDBusVariant(*scheme)));
    } else if (message.member() == QLatin1String("Read") && asked && scheme) {
      reply =
          message.createReply(QVariant::fromValue(QDBusVariant(QVariant::fromValue(QDBusVariant(*scheme)))));
    } else if (message.member() == QLatin1String("Read") || message.member() == QLatin1String("ReadOne")) {
      reply = m_hasReadOne || message.member() == QLatin1String("Read")
                  ? message.createErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"),
                                             QStringLiteral("Requested setting not found"))
                  : message.createErrorReply(QDBusError::UnknownMethod, QStringLiteral("No such method"));
    } else {
      return false;
    }
    connection.send(reply);
    return true;
  }
  QString introspect(const QString&) const override { return QString(); }

 private:
  bool m_hasReadOne;
};

class PortalColorSchemeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(bus.isRunning()) << "dbus-daemon did not start";
    desktop = bus.connect();
    ASSERT_TRUE(desktop.isConnected());
  }
  void serve(FakePortal& portal) {
    ASSERT_TRUE(desktop.registerVirtualObject(PortalColorScheme::kPath, &portal));
    ASSERT_TRUE(desktop.registerService(PortalColorScheme::kService));
  }
  void announce(const QString& group, const QString& key, const QVariant& value) {
    QDBusMessage signal = QDBusMessage::createSignal(PortalColorScheme::kPath, PortalColorScheme::kInterface,
                                                     QStringLiteral("SettingChanged"));
    signal << group << key << QVariant::fromValue(QDBusVariant(value));
    ASSERT_TRUE(desktop.send(signal));
  }

  // Answers once the bus has handed `connection` everything sent on the
  // desktop's connection before.
  void passOnEverythingSentTo(QDBusConnection& connection) {
    const QDBusMessage getId = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetId"));
    ASSERT_EQ(desktop.call(getId).type(), QDBusMessage::ReplyMessage);
    ASSERT_EQ(connection.call(getId).type(), QDBusMessage::ReplyMessage);
  }

  PrivateBus bus;
  QDBusConnection desktop{QStringLiteral("unset")};
};

// Counts the application palette's changes.
class PaletteChanges : public QObject {
 public:
  PaletteChanges() { qApp->installEventFilter(this); }
  ~PaletteChanges() override { qApp->removeEventFilter(this); }
  int count = 0;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == qApp && event->type() == QEvent::ApplicationPaletteChange) ++count;
    return false;
  }
};

// The scheme is read from the portal, by ReadOne or, from an older portal,
// by Read, and then followed through the portal's change signal.
TEST_F(PortalColorSchemeTest, ReadsTheSchemeAndFollowsItsChanges) {
  for (const bool hasReadOne : {true, false}) {
    SCOPED_TRACE(hasReadOne ? "ReadOne" : "Read only");
    FakePortal portal(hasReadOne);
    portal.scheme = 1;
    serve(portal);
    QDBusConnection client = bus.connect();
    PortalColorScheme scheme(client);
    QSignalSpy changes(&scheme, &DesktopColorScheme::preferenceChanged);
    EXPECT_EQ(scheme.preference(), Preference::none) << "nothing waits for the answer";
    ASSERT_TRUE(pumpMainUntil([&] { return scheme.preference() == Preference::dark; }));

    // Another setting is passed over; the bus keeps the order of signals.
    announce(QStringLiteral("org.freedesktop.appearance"), QStringLiteral("accent-color"), QVariant(2u));
    announce(QStringLiteral("org.gnome.desktop.interface"), PortalColorScheme::kKey, QVariant(2u));
    announce(PortalColorScheme::kNamespace, PortalColorScheme::kKey, QVariant(2u));
    ASSERT_TRUE(pumpMainUntil([&] { return changes.count() == 2; }))
        << changes.count() << int(scheme.preference());
    EXPECT_EQ(scheme.preference(), Preference::light);
    announce(PortalColorScheme::kNamespace, PortalColorScheme::kKey, QVariant(0u));
    ASSERT_TRUE(pumpMainUntil([&] { return changes.count() == 3; }));
    EXPECT_EQ(scheme.preference(), Preference::none);
    desktop.unregisterService(PortalColorScheme::kService);
    desktop.unregisterObject(PortalColorScheme::kPath);
  }
}

// A flood of changes applies the palette a few times, not once a signal,
// and the last change holds.
TEST_F(PortalColorSchemeTest, AFloodOfChangesAppliesThePaletteAFewTimes) {
  const QPalette saved = QApplication::palette();
  FakePortal portal(true);
  portal.scheme = 1;
  serve(portal);
  QDBusConnection client = bus.connect();
  PortalColorScheme scheme(client);
  ASSERT_TRUE(pumpMainUntil([&] { return scheme.preference() == Preference::dark; }));
  QTemporaryDir folder;
  platform::UserDefaults defaults(folder.filePath(QStringLiteral("defaults")));
  platform::ui::Appearance appearance(defaults);
  appearance.setDesktop(&scheme);
  ASSERT_TRUE(appearance.isDark());
  QSignalSpy changes(&scheme, &DesktopColorScheme::preferenceChanged);
  PaletteChanges applied;

  constexpr int kSignals = 5000;
  for (int i = 0; i < kSignals; ++i)
    announce(PortalColorScheme::kNamespace, PortalColorScheme::kKey, QVariant(i % 2 == 0 ? 2u : 1u));
  announce(PortalColorScheme::kNamespace, PortalColorScheme::kKey, QVariant(2u));
  // The whole flood waits on the main thread before it runs.
  passOnEverythingSentTo(client);
  ASSERT_TRUE(pumpMainUntil([&] { return scheme.preference() == Preference::light; }));
  EXPECT_FALSE(appearance.isDark());
  EXPECT_LE(changes.count(), 2);
  EXPECT_LE(applied.count, 2);
  EXPECT_GE(applied.count, 1);

  appearance.setDesktop(nullptr);
  QApplication::setPalette(saved);
}

// A desktop without the setting, or without a portal at all, states no
// preference; its later change still counts.
TEST_F(PortalColorSchemeTest, WithoutTheSettingThereIsNoPreference) {
  FakePortal portal(true);
  serve(portal);
  QDBusConnection client = bus.connect();
  PortalColorScheme scheme(client);
  QSignalSpy changes(&scheme, &DesktopColorScheme::preferenceChanged);
  // The bus has taken the scheme's wish for the signal once it has answered
  // a later call on the same connection.
  ASSERT_EQ(client
                .call(QDBusMessage::createMethodCall(
                    QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                    QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetId")))
                .type(),
            QDBusMessage::ReplyMessage);
  announce(PortalColorScheme::kNamespace, PortalColorScheme::kKey, QVariant(1u));
  ASSERT_TRUE(pumpMainUntil([&] { return changes.count() == 1; }));
  EXPECT_EQ(scheme.preference(), Preference::dark);

  PortalColorScheme unconnected(QDBusConnection(QStringLiteral("no such connection")));
  EXPECT_EQ(unconnected.preference(), Preference::none);
}

}  // namespace
