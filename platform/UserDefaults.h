#pragma once

#include "platform/Subscription.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <atomic>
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
//
// Stores made on one path in one process share their values. A change is
// written on the next turn of the main thread's event loop (of the store's
// thread when there is no application yet), by
// `synchronize()` and when the store is destroyed, each time merged over
// what another process wrote to the file since. The file is written whole
// through FileWriter, so a link at its path is replaced and what it points
// to is left alone; a write that fails is logged once and the values stay in
// memory for the next save. The file is read only when it is a regular file
// of at most kMaximumFileSize bytes whose data nests at most
// kMaximumNesting deep; any other file at the path (a pipe, a device, a
// folder, one too large, too deep or not settings at all) is logged, moved
// aside to "<path>.unreadable" (numbered when that name is taken) and the
// store starts from its defaults.
class UserDefaults : public QObject {
  Q_OBJECT

 public:
  // Bytes. A settings file holds window states, a few texts and one
  // bookmark for each folder the user opened, each well under a kilobyte: a
  // few hundred kilobytes at the very most. Anything larger is not a file
  // this store wrote, and is not worth the start-up time and memory it would
  // cost to read.
  static constexpr qint64 kMaximumFileSize = qint64(8) * 1024 * 1024;
  // Levels of maps and lists, the file's own map included. Stored values
  // nest two or three levels deep (a list of texts in the file's map); Qt's
  // reader of stored data recurses once a level with no bound of its own, and
  // this many levels take it a few kilobytes of stack.
  static constexpr int kMaximumNesting = 64;

  // A store in the file at `path`.
  explicit UserDefaults(const QString& path, QObject* parent = nullptr);
  ~UserDefaults() override;

  // The store of this process: "<config>/vantry/<executable>.defaults"
  // under the user's configuration folder (XDG_CONFIG_HOME).
  static UserDefaults& standard();

  // The file's absolute path.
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

  // Writes pending changes to disk now (they are also written on exit), and
  // takes in what another process wrote to the file since it was read.
  void synchronize();

 Q_SIGNALS:
  // After a stored value of `key` changed (set or removed).
  void valueChanged(const QString& key);

 private:
  class File;

  static QString escapeKey(const QString& key);

  const std::shared_ptr<File> m_file;
  mutable std::mutex m_mutex;  // guards m_registered
  QVariantMap m_registered;
  // A save is posted and not yet run. Shared with the posted save, which
  // may run on the main thread once this store is gone.
  const std::shared_ptr<std::atomic<bool>> m_savePending = std::make_shared<std::atomic<bool>>(false);
};

}  // namespace platform
