#include "platform/UserDefaults.h"

#include <QDataStream>
#include <QDir>
#include <QFileInfo>
#include <QIODevice>
#include <QStandardPaths>

#include <atomic>
#include <cerrno>

namespace platform {

namespace {

// The file keeps the settings map as one QDataStream value, so every value
// reads back with the type it was written with.
bool readDefaultsFile(QIODevice& device, QSettings::SettingsMap& map) {
  QDataStream stream(&device);
  stream.setVersion(QDataStream::Qt_6_4);
  stream >> map;
  return stream.status() == QDataStream::Ok;
}

bool writeDefaultsFile(QIODevice& device, const QSettings::SettingsMap& map) {
  QDataStream stream(&device);
  stream.setVersion(QDataStream::Qt_6_4);
  stream << map;
  return stream.status() == QDataStream::Ok;
}

QSettings::Format defaultsFormat() {
  static const QSettings::Format format =
      QSettings::registerFormat(QStringLiteral("defaults"), readDefaultsFile, writeDefaultsFile);
  return format;
}

}  // namespace

UserDefaults::UserDefaults(const QString& path, QObject* parent)
    : QObject(parent), m_settings(std::make_unique<QSettings>(path, defaultsFormat())) {}

UserDefaults::~UserDefaults() = default;

UserDefaults& UserDefaults::standard() {
  static UserDefaults* defaults = [] {
    const QString folder =
        QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/vantry");
    QDir().mkpath(folder);
    return new UserDefaults(folder + QLatin1Char('/') +
                            QString::fromLocal8Bit(program_invocation_short_name) +
                            QStringLiteral(".defaults"));
  }();
  return *defaults;
}

QString UserDefaults::path() const { return m_settings->fileName(); }

// QSettings reads "/" as a group separator and folds repeated ones; escaping
// "%" and "/" keeps every key distinct and exact.
QString UserDefaults::escapeKey(const QString& key) {
  QString escaped = key;
  escaped.replace(QLatin1Char('%'), QStringLiteral("%25"));
  escaped.replace(QLatin1Char('/'), QStringLiteral("%2F"));
  escaped.replace(QLatin1Char('\\'), QStringLiteral("%5C"));
  return escaped;
}

QVariant UserDefaults::value(const QString& key) const {
  std::lock_guard lock(m_mutex);
  const QVariant stored = m_settings->value(escapeKey(key));
  if (stored.isValid()) return stored;
  return m_registered.value(key);
}

bool UserDefaults::contains(const QString& key) const {
  std::lock_guard lock(m_mutex);
  return m_settings->contains(escapeKey(key));
}

QStringList UserDefaults::storedKeys() const {
  std::lock_guard lock(m_mutex);
  QStringList keys;
  for (QString key : m_settings->allKeys()) {
    key.replace(QStringLiteral("%5C"), QStringLiteral("\\"));
    key.replace(QStringLiteral("%2F"), QStringLiteral("/"));
    key.replace(QStringLiteral("%25"), QStringLiteral("%"));
    keys << key;
  }
  return keys;
}

void UserDefaults::setValue(const QString& key, const QVariant& value) {
  {
    std::lock_guard lock(m_mutex);
    // Any set, even of the value held, has QSettings rewrite and flush its
    // whole file, and windows store their layout each time they open. The
    // type counts too: QVariant finds 1 and true equal.
    const QString escaped = escapeKey(key);
    const bool stored = m_settings->contains(escaped);
    if (value.isValid()) {
      const QVariant held = stored ? m_settings->value(escaped) : QVariant();
      if (held.typeId() != value.typeId() || held != value) m_settings->setValue(escaped, value);
    } else if (stored) {
      m_settings->remove(escaped);
    }
  }
  Q_EMIT valueChanged(key);
}

void UserDefaults::remove(const QString& key) { setValue(key, QVariant()); }

void UserDefaults::registerDefaults(const QVariantMap& defaults) {
  std::lock_guard lock(m_mutex);
  for (auto it = defaults.begin(); it != defaults.end(); ++it) m_registered.insert(it.key(), it.value());
}

bool UserDefaults::boolValue(const QString& key) const {
  const QVariant v = value(key);
  return v.isValid() && v.toBool();
}

qint64 UserDefaults::integerValue(const QString& key) const {
  const QVariant v = value(key);
  return v.isValid() ? v.toLongLong() : 0;
}

double UserDefaults::doubleValue(const QString& key) const {
  const QVariant v = value(key);
  return v.isValid() ? v.toDouble() : 0.0;
}

std::optional<QString> UserDefaults::stringValue(const QString& key) const {
  const QVariant v = value(key);
  if (!v.isValid() || !v.canConvert<QString>()) return std::nullopt;
  return v.toString();
}

std::optional<QByteArray> UserDefaults::dataValue(const QString& key) const {
  const QVariant v = value(key);
  if (v.typeId() != QMetaType::QByteArray) return std::nullopt;
  return v.toByteArray();
}

Subscription UserDefaults::observe(const QString& key, std::function<void(const QVariant&)> observer,
                                   bool initial) {
  // The flag keeps writes that begin after the cancel from reaching the
  // observer, also while the disconnect is under way on another thread.
  auto active = std::make_shared<std::atomic<bool>>(true);
  auto callback = std::make_shared<std::function<void(const QVariant&)>>(std::move(observer));
  const QMetaObject::Connection connection =
      connect(this, &UserDefaults::valueChanged, [this, key, active, callback](const QString& changed) {
        if (changed == key && *active) (*callback)(value(key));
      });
  if (initial) (*callback)(value(key));
  return Subscription([active, connection] {
    *active = false;
    QObject::disconnect(connection);
  });
}

void UserDefaults::synchronize() {
  std::lock_guard lock(m_mutex);
  m_settings->sync();
}

}  // namespace platform
