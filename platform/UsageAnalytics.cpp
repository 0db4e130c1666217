/*
 * Gates each signal on the settings store bound by configure(), then formats it with the
 * installation identifier into one log line. One non-recursive mutex guards the store pointer, so
 * send() holds no lock itself while isSilenced() and installationIdentifier() lock in turn. A
 * reset() between those two calls leaves the user field empty.
 */
#include "platform/UsageAnalytics.h"

#include "platform/Log.h"
#include "platform/UserDefaults.h"

#include <QStringList>
#include <QUuid>

namespace platform {

namespace {

const Logger& analyticsLog() {
  static const Logger log(QStringLiteral("com.quendar.vantry"), QStringLiteral("analytics"));
  return log;
}

}  // namespace

UsageAnalytics& UsageAnalytics::shared() {
  static UsageAnalytics analytics;
  return analytics;
}

bool UsageAnalytics::configure(UserDefaults& defaults) {
  const std::lock_guard lock(m_mutex);
  if (m_defaults) return false;
  // Only the address is kept, so the store must outlive the binding, which reset() ends.
  m_defaults = &defaults;
  return true;
}

void UsageAnalytics::reset() {
  const std::lock_guard lock(m_mutex);
  m_defaults = nullptr;
}

bool UsageAnalytics::isConfigured() const {
  const std::lock_guard lock(m_mutex);
  return m_defaults != nullptr;
}

bool UsageAnalytics::isSilenced() const {
  const std::lock_guard lock(m_mutex);
  return !m_defaults || m_defaults->boolValue(kOptOutKey);
}

QString UsageAnalytics::installationIdentifier() const {
  const std::lock_guard lock(m_mutex);
  if (!m_defaults) return {};
  QString identifier = m_defaults->stringValue(kInstallationIdentifierKey).value_or(QString());
  // Missing or malformed text parses to a null UUID, so both cases get a fresh identifier.
  if (QUuid::fromString(identifier).isNull()) {
    identifier = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    m_defaults->setValue(kInstallationIdentifierKey, identifier);
  }
  return identifier;
}

bool UsageAnalytics::send(const QString& name, std::optional<double> value,
                          const QMap<QString, QString>& payload) const {
  if (isSilenced()) return false;
  const QString user = installationIdentifier();
  // Seventeen significant digits let a double read back exactly: 0.1 becomes 0.10000000000000001.
  const QString number = value ? QString::number(*value, 'g', 17) : QStringLiteral("none");
  analyticsLog().debug("signal %{public}@ user %{public}@ value %{public}@ %{public}@",
                       {name, user, number, payloadText(payload)});
  return true;
}

QString UsageAnalytics::payloadText(const QMap<QString, QString>& payload) {
  QStringList entries;
  // An empty payload skips the loop and gives [].
  for (auto entry = payload.cbegin(); entry != payload.cend(); ++entry)
    entries << QStringLiteral("\"%1\": \"%2\"").arg(entry.key(), entry.value());
  return QLatin1Char('[') + entries.join(QStringLiteral(", ")) + QLatin1Char(']');
}

}  // namespace platform
