#pragma once

#include "platform/Subscription.h"

#include <QObject>
#include <QSettings>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace platform {

// A persistent key-value store with registered defaults. Keys are plain
// texts and may hold "/" and "." (they are stored escaped, so they read back
// exactly). Values keep their exact type: the file is written with
// QDataStream. Safe to use from any thread; `valueChanged` is emitted on the
// thread that wrote.
class UserDefaults : public QObject {
  Q_OBJECT

 public:
  // A store in the file at `path`.
  explicit UserDefaults(const QString& path, QObject* parent = nullptr);
  ~UserDefaults() override;

  // The store of this process: "<config>/vantry/<executable>.defaults"
  // under the user's configuration folder (XDG_CONFIG_HOME).
  static UserDefaults& standard();

  QString path() const;

  // The stored value, else the registered default, else an invalid value.
  QVariant value(const QString& key) const;
  bool contains(const QString& key) const;  // stored, not registered
  // Every stored key (registered defaults not included), in no set order.
  QStringList storedKeys() const;

  void setValue(const QString& key, const QVariant& value);
  void remove(const QString& key);

  // Registered defaults merge into the existing ones; they are never stored.
  void registerDefaults(const QVariantMap& defaults);

  // Typed readers, converting through QVariant: an absent key is false, 0,
  // 0.0, none.
  bool boolValue(const QString& key) const;
  qint64 integerValue(const QString& key) const;
  double doubleValue(const QString& key) const;
  std::optional<QString> stringValue(const QString& key) const;
  std::optional<QByteArray> dataValue(const QString& key) const;

  // Calls `observer` with the value of `key`, as `value(key)` reads it, after
  // every write of that key, on the writing thread; with `initial`, first
  // once with the current value before it returns.
  [[nodiscard]] Subscription observe(const QString& key, std::function<void(const QVariant&)> observer,
                                     bool initial = false);

  // Writes pending changes to disk now (they are also written on exit).
  void synchronize();

 Q_SIGNALS:
  // After a stored value of `key` changed (set or removed).
  void valueChanged(const QString& key);

 private:
  static QString escapeKey(const QString& key);

  mutable std::recursive_mutex m_mutex;
  std::unique_ptr<QSettings> m_settings;
  QVariantMap m_registered;
};

}  // namespace platform
