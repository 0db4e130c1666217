#include "platform/ui/appearance/PortalColorScheme.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>

namespace platform::ui {

namespace {
const QString kReadOne = QStringLiteral("ReadOne");
const QString kRead = QStringLiteral("Read");
// Short enough to pass unseen, long enough to take in a burst.
constexpr int kSettleMilliseconds = 50;
}  // namespace

PortalColorScheme::PortalColorScheme(const QDBusConnection& bus, QObject* parent)
    : DesktopColorScheme(parent), m_bus(bus) {
  m_settle.setSingleShot(true);
  m_settle.setInterval(kSettleMilliseconds);
  connect(&m_settle, &QTimer::timeout, this, [this] { setPreference(m_heard); });
  if (!m_bus.isConnected()) return;
  // The bus matches the signal to the slot by the slot's argument types: an
  // argument type still unknown by name then makes it pass over every signal.
  qRegisterMetaType<QDBusVariant>();
  m_bus.connect(kService, kPath, kInterface, QStringLiteral("SettingChanged"), this,
                SLOT(settingChanged(QString, QString, QDBusVariant)));
  read(kReadOne);
}

void PortalColorScheme::read(const QString& method) {
  QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, method);
  call << kNamespace << kKey;
  // Starting the portal can take the bus a while: the answer comes when it
  // comes, and the palette stands until then.
  auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
  connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, method](QDBusPendingCallWatcher* done) {
    done->deleteLater();
    const QDBusMessage reply = done->reply();
    if (reply.type() == QDBusMessage::ErrorMessage) {
      if (method == kReadOne &&
          reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.UnknownMethod"))
        read(kRead);
      return;
    }
    if (!m_heardChange && !reply.arguments().isEmpty())
      setPreference(fromPortalValue(reply.arguments().first()));
  });
}

void PortalColorScheme::settingChanged(const QString& group, const QString& key, const QDBusVariant& value) {
  if (group != kNamespace || key != kKey) return;
  m_heardChange = true;
  m_heard = fromPortalValue(QVariant::fromValue(value));
  // Not restarted: a flood that never ends is still followed.
  if (!m_settle.isActive()) m_settle.start();
}

void PortalColorScheme::setPreference(Preference preference) {
  if (preference == m_preference) return;
  m_preference = preference;
  Q_EMIT preferenceChanged(preference);
}

}  // namespace platform::ui
