/*
 * Hands out one UUID per defaults store, with a mutex held across reading, creating and caching so
 * that two threads cannot make different ones.
 */
#include "Utilities/DeviceIdentifier.h"

#include "platform/UserDefaults.h"

#include <QUuid>

namespace vantry {

DeviceIdentifier& DeviceIdentifier::shared() {
  static DeviceIdentifier instance(platform::UserDefaults::standard());
  return instance;
}

DeviceIdentifier::DeviceIdentifier(platform::UserDefaults& defaults) : m_defaults(defaults) {}

QString DeviceIdentifier::identifier() {
  std::lock_guard lock(m_mutex);
  if (m_identifier) return *m_identifier;
  const QString key = QString::fromLatin1(kDefaultsKey);
  std::optional<QString> stored = m_defaults.stringValue(key);
  // An empty stored string counts as missing and is replaced.
  if (!stored || stored->isEmpty()) {
    stored = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    m_defaults.setValue(key, *stored);
    m_defaults.synchronize();
  }
  // Later calls skip the defaults, so a reset there shows only in a new instance.
  m_identifier = stored;
  return *stored;
}

}  // namespace vantry
