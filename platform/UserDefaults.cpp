#include "platform/UserDefaults.h"

#include "platform/FileWriter.h"
#include "platform/Log.h"
#include "platform/RegularFileReader.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QMetaType>
#include <QSet>
#include <QStandardPaths>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <variant>

#include <fcntl.h>
#include <sys/stat.h>

namespace platform {

namespace {

const Logger& defaultsLog() {
  static const Logger* const logger =  // never destroyed: stores save until the process ends
      new Logger(QStringLiteral("com.quendar.vantry"), QStringLiteral("defaults"));
  return *logger;
}

// The file keeps the settings map as one QDataStream value, so every value
// reads back with the type it was written with.
bool readDefaultsFile(QIODevice& device, QVariantMap& map) {
  QDataStream stream(&device);
  stream.setVersion(QDataStream::Qt_6_4);
  stream >> map;
  return stream.status() == QDataStream::Ok;
}

bool writeDefaultsFile(QIODevice& device, const QVariantMap& map) {
  QDataStream stream(&device);
  stream.setVersion(QDataStream::Qt_6_4);
  stream << map;
  return stream.status() == QDataStream::Ok;
}

// Types whose QDataStream readers take from the file no count they trust
// and no nested value. GUI and user types are not among them: this store
// never writes them, and several of their readers do both.
bool isPlainValueType(quint32 typeId) {
  switch (typeId) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Long:
    case QMetaType::Short:
    case QMetaType::Char:
    case QMetaType::Char16:
    case QMetaType::Char32:
    case QMetaType::ULong:
    case QMetaType::UShort:
    case QMetaType::UChar:
    case QMetaType::Float:
    case QMetaType::SChar:
    case QMetaType::Nullptr:
    case QMetaType::QChar:
    case QMetaType::QString:
    case QMetaType::QByteArray:
    case QMetaType::QBitArray:
    case QMetaType::QDate:
    case QMetaType::QTime:
    case QMetaType::QDateTime:
    case QMetaType::QUrl:
    case QMetaType::QLocale:
    case QMetaType::QRect:
    case QMetaType::QRectF:
    case QMetaType::QSize:
    case QMetaType::QSizeF:
    case QMetaType::QLine:
    case QMetaType::QLineF:
    case QMetaType::QPoint:
    case QMetaType::QPointF:
    case QMetaType::QUuid:
    case QMetaType::QRegularExpression:
    // These parse their own bytes, within nesting and size bounds of Qt's.
    case QMetaType::QJsonValue:
    case QMetaType::QJsonObject:
    case QMetaType::QJsonArray:
    case QMetaType::QJsonDocument:
    case QMetaType::QCborSimpleType:
    case QMetaType::QCborValue:
    case QMetaType::QCborArray:
    case QMetaType::QCborMap:
      return true;
    default:
      return false;
  }
}

// Walks stored data as QDataStream lays it out, keeping nothing, to refuse
// what Qt's own reader would not survive: it recurses once a level of
// nesting without a bound, and its lists reserve whatever count the file
// names. Data that passes has at most kMaximumNesting levels and no count
// beyond the elements present.
class StoredDataCheck {
 public:
  explicit StoredDataCheck(QDataStream& stream) : m_stream(stream) {}

  bool settingsMap() { return keyedValues(1); }
  bool tooDeep() const { return m_tooDeep; }

 private:
  bool ok() const { return m_stream.status() == QDataStream::Ok; }

  bool keyedValues(int depth) {
    quint32 count = 0;
    m_stream >> count;
    for (quint32 index = 0; ok() && index < count; ++index) {
      QString key;
      m_stream >> key;
      if (!ok() || !variant(depth)) return false;
    }
    return ok();
  }

  bool values(int depth) {
    quint32 count = 0;
    m_stream >> count;
    for (quint32 index = 0; ok() && index < count; ++index) {
      if (!variant(depth)) return false;
    }
    return ok();
  }

  template <class T>
  bool plainValues() {
    quint32 count = 0;
    m_stream >> count;
    for (quint32 index = 0; ok() && index < count; ++index) {
      T item;
      m_stream >> item;
    }
    return ok();
  }

  // A value at `depth`: what it holds is one level further down.
  bool variant(int depth) {
    quint32 typeId = 0;
    qint8 isNull = 0;
    m_stream >> typeId >> isNull;
    if (!ok()) return false;
    switch (typeId) {
      case QMetaType::UnknownType:  // an invalid value: nothing follows
        return true;
      case QMetaType::QStringList:
        return plainValues<QString>();
      case QMetaType::QByteArrayList:
        return plainValues<QByteArray>();
      case QMetaType::QVariantMap:
      case QMetaType::QVariantHash:
        return descend(depth) && keyedValues(depth + 1);
      case QMetaType::QVariantList:
        return descend(depth) && values(depth + 1);
      case QMetaType::QVariantPair:
        return descend(depth) && variant(depth + 1) && variant(depth + 1);
      case QMetaType::QVariant:
        return descend(depth) && variant(depth + 1);
      default:
        break;
    }
    if (!isPlainValueType(typeId)) return false;
    const QMetaType type(static_cast<int>(typeId));
    QVariant value(type);
    return type.load(m_stream, value.data()) && ok();
  }

  bool descend(int depth) {
    if (depth < UserDefaults::kMaximumNesting) return true;
    m_tooDeep = true;
    return false;
  }

  QDataStream& m_stream;
  bool m_tooDeep = false;
};

// The file as it stood when it was last read or written: a save takes in
// the file again when it is not the same one.
struct FileStamp {
  bool exists = false;
  dev_t device = 0;
  ino_t node = 0;
  off_t size = 0;
  timespec modified{};

  static FileStamp of(const QString& path) {
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0) return {};
    return {true, status.st_dev, status.st_ino, status.st_size, status.st_mtim};
  }

  bool operator==(const FileStamp& other) const {
    return exists == other.exists && device == other.device && node == other.node && size == other.size &&
           modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec;
  }
};

// Moves the entry at `path` itself (a link, not what it points to) to a
// free name beside it, so that one set aside before is kept too. Answers
// the new name, or the errno of the failure.
std::variant<QString, int> setAside(const QString& path) {
  const QByteArray from = QFile::encodeName(path);
  for (int attempt = 1; attempt <= 100; ++attempt) {
    QString aside = path + QStringLiteral(".unreadable");
    if (attempt > 1) aside += QLatin1Char('-') + QString::number(attempt);
    const QByteArray to = QFile::encodeName(aside);
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
      return aside;
    if (errno == EEXIST) continue;
    if (errno != EINVAL) return errno;
    // A file system that cannot refuse to replace: look first.
    struct stat status {};
    if (::lstat(to.constData(), &status) == 0) continue;
    if (errno != ENOENT) return errno;
    if (::rename(from.constData(), to.constData()) == 0) return aside;
    return errno;
  }
  return EEXIST;
}

QString failureReason(const RegularFileReadFailure& failure) {
  using Kind = RegularFileReadFailure::Kind;
  switch (failure.kind) {
    case Kind::isFolder:
      return QStringLiteral("a folder");
    case Kind::isLink:
    case Kind::notRegularFile:
      return QStringLiteral("not a regular file");
    case Kind::tooLarge:
      return QStringLiteral("larger than %1 bytes").arg(UserDefaults::kMaximumFileSize);
    case Kind::cannotOpen:
    case Kind::readFailed:
      break;
  }
  return QStringLiteral("unreadable (%1)").arg(failure.systemMessage());
}

// The settings in the file at `path`: none when there is no file, and none
// from a file that cannot be used, which is moved out of the way.
QVariantMap readSettings(const QString& path) {
  const RegularFileReader::Result read = RegularFileReader::read(path, UserDefaults::kMaximumFileSize);
  QString reason;
  if (const auto* failure = std::get_if<RegularFileReadFailure>(&read)) {
    if (failure->kind == RegularFileReadFailure::Kind::cannotOpen && failure->errorCode == ENOENT) return {};
    reason = failureReason(*failure);
  } else {
    const QByteArray& bytes = std::get<QByteArray>(read);
    // An empty file is an empty store, as it was before anything was set.
    if (bytes.isEmpty()) return {};
    QDataStream stream(bytes);
    stream.setVersion(QDataStream::Qt_6_4);
    StoredDataCheck check(stream);
    if (check.settingsMap()) {
      QBuffer buffer;
      buffer.setData(bytes);
      buffer.open(QIODevice::ReadOnly);
      QVariantMap settings;
      if (readDefaultsFile(buffer, settings)) return settings;
    }
    reason = check.tooDeep()
                 ? QStringLiteral("nested deeper than %1 levels").arg(UserDefaults::kMaximumNesting)
                 : QStringLiteral("not a settings file");
  }
  const std::variant<QString, int> aside = setAside(path);
  if (const auto* moved = std::get_if<QString>(&aside)) {
    defaultsLog().error("The settings file %@ is %{public}@; it was moved to %@ and the defaults apply",
                        {path, reason, *moved});
  } else {
    defaultsLog().error(
        "The settings file %@ is %{public}@ and could not be moved aside (%{public}@); the "
        "defaults apply",
        {path, reason, QString::fromLocal8Bit(std::strerror(std::get<int>(aside)))});
  }
  return {};
}

}  // namespace

// The values of one settings file, shared by every store on it in the
// process, and the changes not yet written to it.
class UserDefaults::File {
 public:
  explicit File(QString path) : m_path(std::move(path)) {}

  // The file of `path` (absolute), shared with the stores that have it
  // open, and synchronised.
  static std::shared_ptr<File> open(const QString& path) {
    static std::mutex mutex;
    static auto* const files = new std::map<QString, std::weak_ptr<File>>;  // never destroyed
    std::shared_ptr<File> file;
    {
      const std::lock_guard lock(mutex);
      std::erase_if(*files, [](const auto& entry) { return entry.second.expired(); });
      std::weak_ptr<File>& entry = (*files)[path];
      file = entry.lock();
      if (!file) {
        file = std::make_shared<File>(path);
        entry = file;
      }
    }
    // Read outside the lock, so that no other file waits for this one.
    file->synchronize();
    return file;
  }

  const QString& path() const { return m_path; }

  QVariant value(const QString& key) const {
    const std::lock_guard lock(m_mutex);
    return m_values.value(key);
  }

  bool contains(const QString& key) const {
    const std::lock_guard lock(m_mutex);
    return m_values.contains(key);
  }

  QStringList keys() const {
    const std::lock_guard lock(m_mutex);
    return m_values.keys();
  }

  // Stores `value` (an invalid one removes the key); answers whether that
  // changed what is stored. The type counts: QVariant finds 1 and true equal.
  bool set(const QString& key, const QVariant& value) {
    // An empty key names nothing, and is never stored.
    if (key.isEmpty()) return false;
    const std::lock_guard lock(m_mutex);
    const auto held = m_values.constFind(key);
    if (value.isValid()) {
      if (held != m_values.constEnd() && held->typeId() == value.typeId() && *held == value) return false;
      m_values.insert(key, value);
      m_changed.insert(key, value);
      m_removed.remove(key);
    } else {
      if (held == m_values.constEnd()) return false;
      m_values.remove(key);
      m_changed.remove(key);
      m_removed.insert(key);
    }
    return true;
  }

  // Takes in the file when it is not the one last read or written (at first,
  // when there is one), then writes the changes not yet written, if any.
  void synchronize() {
    const std::lock_guard lock(m_mutex);
    if (!(FileStamp::of(m_path) == m_stamp)) load();
    if (m_changed.isEmpty() && m_removed.isEmpty()) return;
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    if (!writeDefaultsFile(buffer, m_values)) {
      reportFailedSave(QStringLiteral("a value could not be encoded"));
      return;
    }
    try {
      QDir().mkpath(QFileInfo(m_path).absolutePath());
      FileWriter::write(m_path, buffer.data());
    } catch (const FileWriteError& error) {
      reportFailedSave(error.reason());
      return;
    }
    m_writeFailed = false;
    m_changed.clear();
    m_removed.clear();
    m_stamp = FileStamp::of(m_path);
  }

 private:
  // Saves are tried again with every change; one line tells of a failure
  // until a save succeeds.
  void reportFailedSave(const QString& reason) {
    if (!m_writeFailed) {
      defaultsLog().error(
          "The settings were not saved to %@ (%{public}@); they are kept until a save succeeds",
          {m_path, reason});
    }
    m_writeFailed = true;
  }

  // Reads the file, with the changes not yet written over it.
  void load() {
    m_values = readSettings(m_path);
    // After the read: a file set aside is gone from the path.
    m_stamp = FileStamp::of(m_path);
    for (const QString& key : std::as_const(m_removed)) m_values.remove(key);
    for (auto it = m_changed.cbegin(); it != m_changed.cend(); ++it) m_values.insert(it.key(), it.value());
  }

  const QString m_path;
  mutable std::mutex m_mutex;
  QVariantMap m_values;
  QVariantMap m_changed;
  QSet<QString> m_removed;
  FileStamp m_stamp;  // none until the file is read
  bool m_writeFailed = false;
};

UserDefaults::UserDefaults(const QString& path, QObject* parent)
    : QObject(parent), m_file(File::open(QFileInfo(path).absoluteFilePath())) {}

UserDefaults::~UserDefaults() {
  if (*m_savePending) m_file->synchronize();
}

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

QString UserDefaults::path() const { return m_file->path(); }

// The file holds its keys with "%", "/" and "\" escaped, as it always has,
// so that files written before read back the same keys.
QString UserDefaults::escapeKey(const QString& key) {
  QString escaped = key;
  escaped.replace(QLatin1Char('%'), QStringLiteral("%25"));
  escaped.replace(QLatin1Char('/'), QStringLiteral("%2F"));
  escaped.replace(QLatin1Char('\\'), QStringLiteral("%5C"));
  return escaped;
}

QVariant UserDefaults::value(const QString& key) const {
  const QVariant stored = m_file->value(escapeKey(key));
  if (stored.isValid()) return stored;
  std::lock_guard lock(m_mutex);
  return m_registered.value(key);
}

bool UserDefaults::contains(const QString& key) const { return m_file->contains(escapeKey(key)); }

QStringList UserDefaults::storedKeys() const {
  QStringList keys;
  for (QString key : m_file->keys()) {
    key.replace(QStringLiteral("%5C"), QStringLiteral("\\"));
    key.replace(QStringLiteral("%2F"), QStringLiteral("/"));
    key.replace(QStringLiteral("%25"), QStringLiteral("%"));
    keys << key;
  }
  return keys;
}

void UserDefaults::setValue(const QString& key, const QVariant& value) {
  // Any save rewrites the whole file, and windows store their layout each
  // time they open: storing what is held writes nothing. Changes made in one
  // turn of the event loop are saved together after it.
  if (m_file->set(escapeKey(key), value) && !m_savePending->exchange(true)) {
    // A store first asked for on a worker belongs to that worker, whose
    // events nobody delivers: its saves go to the main thread, and capture
    // nothing of the store, which may be gone when they run.
    QCoreApplication* const application = QCoreApplication::instance();
    QObject* const context =
        application && thread() != application->thread() ? static_cast<QObject*>(application) : this;
    QMetaObject::invokeMethod(
        context,
        [file = std::weak_ptr<File>(m_file), pending = m_savePending] {
          *pending = false;
          if (const std::shared_ptr<File> held = file.lock()) held->synchronize();
        },
        Qt::QueuedConnection);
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

void UserDefaults::synchronize() { m_file->synchronize(); }

}  // namespace platform
