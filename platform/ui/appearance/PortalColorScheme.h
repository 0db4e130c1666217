#pragma once

#include "platform/ui/appearance/DesktopColorScheme.h"

#include <QDBusConnection>
#include <QDBusVariant>
#include <QString>
#include <QTimer>

namespace platform::ui {

// The desktop portal's appearance setting on `bus`: read once, without
// waiting for the answer, then followed through the portal's change signal.
// Without a bus, a portal or the setting, the preference stays none. A burst
// of changes comes out as one change, to the latest value, a short while
// after its first. Main thread only.
class PortalColorScheme final : public DesktopColorScheme {
  Q_OBJECT

 public:
  static inline const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
  static inline const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
  static inline const QString kInterface = QStringLiteral("org.freedesktop.portal.Settings");
  static inline const QString kNamespace = QStringLiteral("org.freedesktop.appearance");
  static inline const QString kKey = QStringLiteral("color-scheme");

  explicit PortalColorScheme(const QDBusConnection& bus, QObject* parent = nullptr);

  Preference preference() const override { return m_preference; }

 private Q_SLOTS:
  void settingChanged(const QString& group, const QString& key, const QDBusVariant& value);

 private:
  // ReadOne, and Read on a portal older than ReadOne.
  void read(const QString& method);
  void setPreference(Preference preference);

  QDBusConnection m_bus;
  Preference m_preference = Preference::none;
  // Each change repaints every window: a desktop that floods the signal
  // must not have the palette applied once a signal.
  QTimer m_settle;
  Preference m_heard = Preference::none;
  // A change signal is newer than any answer still on its way.
  bool m_heardChange = false;
};

}  // namespace platform::ui
