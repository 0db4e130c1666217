/*
 * Interns attribute names in one process-wide table; the constructor and name() both take its
 * mutex, since either may run on any thread.
 */
#include "platform/AttributeKey.h"

#include <QHash>
#include <QStringList>

#include <mutex>

namespace platform {

namespace {

struct KeyRegistry {
  std::mutex mutex;
  QHash<QString, int> ids;
  QStringList names;
};

KeyRegistry& registry() {
  static KeyRegistry instance;
  return instance;
}

}  // namespace

AttributeKey::AttributeKey(const QString& name) {
  KeyRegistry& keys = registry();
  const std::lock_guard lock(keys.mutex);
  const auto found = keys.ids.constFind(name);
  if (found != keys.ids.constEnd()) {
    m_id = *found;
    return;
  }
  // The id is the name's position in `names`, so with two names held the next gets 2; entries must
  // never be removed or reordered.
  m_id = int(keys.names.size());
  keys.names.append(name);
  keys.ids.insert(name, m_id);
}

QString AttributeKey::name() const {
  KeyRegistry& keys = registry();
  const std::lock_guard lock(keys.mutex);
  return keys.names.at(m_id);
}

AttributeKey AttributeKey::paragraphStyle() {
  // Interned on the first call; later calls copy the key without locking the registry.
  static const AttributeKey key(QStringLiteral("paragraphStyle"));
  return key;
}

}  // namespace platform
