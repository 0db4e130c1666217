#pragma once

#include <QMap>
#include <QString>

#include <mutex>
#include <optional>

namespace platform {

class UserDefaults;

// The usage-analytics client. Signals stay on this machine: each is one
// debug line of the "analytics" log, and nothing is sent anywhere. They
// carry a random installation identifier made on first use, never anything
// read from the hardware. Nothing is recorded before configure() or while
// the user has opted out. Any thread.
class UsageAnalytics {
 public:
  // The user's opt-out (the key's spelling is what stored settings hold).
  static inline const QString kOptOutKey = QStringLiteral("optOutAnalyitcsData");
  static inline const QString kInstallationIdentifierKey = QStringLiteral("analyticsInstallationIdentifier");

  static UsageAnalytics& shared();

  // Binds the client to `defaults` (the opt-out is read there at every
  // signal); false when it was already configured, which changes nothing.
  bool configure(UserDefaults& defaults);
  // Unbinds, for tests that configure again with their own settings.
  void reset();

  bool isConfigured() const;
  // True while not configured, or while the user has opted out.
  bool isSilenced() const;
  // The identifier, made and stored on first use; empty when not configured.
  QString installationIdentifier() const;

  // Records one signal unless silenced; true when it was recorded.
  bool send(const QString& name, std::optional<double> value, const QMap<QString, QString>& payload) const;

  // The text form of a payload: ["key": "value", ...], keys in order.
  static QString payloadText(const QMap<QString, QString>& payload);

 private:
  UsageAnalytics() = default;

  mutable std::mutex m_mutex;
  UserDefaults* m_defaults = nullptr;
};

}  // namespace platform
