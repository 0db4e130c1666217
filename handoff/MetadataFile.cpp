#include "handoff/MetadataFile.h"

#include "handoff/HandoffError.h"
#include "platform/FileWriter.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vantry {

namespace {

// A session file holds a few hundred bytes per compared file: this covers a
// difftool run over a hundred thousand files and stops a file that is no
// session's from being read whole into memory.
constexpr qint64 kMaximumMetadataSize = qint64(64) << 20;

QString errnoText(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

QString tooLarge() { return QStringLiteral("it is larger than %1 MiB").arg(kMaximumMetadataSize >> 20); }

class Descriptor {
 public:
  explicit Descriptor(int fd) : m_fd(fd) {}
  ~Descriptor() { ::close(m_fd); }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;

 private:
  int m_fd;
};

}  // namespace

QByteArray MetadataFile::encode(const QJsonObject& object) {
  // Compact JSON has no "/" outside strings, so every one is inside a string.
  QByteArray bytes = QJsonDocument(object).toJson(QJsonDocument::Compact);
  bytes.replace('/', QByteArrayLiteral("\\/"));
  return bytes;
}

std::optional<QJsonObject> MetadataFile::tryRead(const QString& filePath, QString* problem) {
  const auto fail = [&](const QString& reason) -> std::optional<QJsonObject> {
    if (problem) *problem = QStringLiteral("Could not read %1: %2").arg(filePath, reason);
    return std::nullopt;
  };
  // Non-blocking and not through a link: a pipe or a device standing at the
  // path must not hold the reader, and only a regular file is read.
  const int fd =
      ::open(QFile::encodeName(filePath).constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    const int error = errno;
    return fail(error == ELOOP ? QStringLiteral("it is a symbolic link") : errnoText(error));
  }
  const Descriptor file(fd);
  struct stat status {};
  if (::fstat(fd, &status) != 0) return fail(errnoText(errno));
  if (!S_ISREG(status.st_mode)) return fail(QStringLiteral("it is not a regular file"));
  if (status.st_size > kMaximumMetadataSize) return fail(tooLarge());
  QByteArray bytes;
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return fail(errnoText(errno));
    if (n == 0) break;
    // The file may grow while it is read.
    if (bytes.size() + n > kMaximumMetadataSize) return fail(tooLarge());
    bytes.append(buffer, n);
  }
  QJsonParseError error{};
  const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
  if (error.error != QJsonParseError::NoError || !document.isObject()) {
    if (problem) *problem = QStringLiteral("The session file %1 is not a JSON object").arg(filePath);
    return std::nullopt;
  }
  return document.object();
}

QJsonObject MetadataFile::read(const QString& filePath) {
  QString problem;
  auto object = tryRead(filePath, &problem);
  if (!object) throw HandoffError(problem);
  return *std::move(object);
}

HandoffError MetadataFile::decodingError(const QString& filePath, const QString& key) {
  return HandoffError(QStringLiteral("The session file %1 has no valid \"%2\"").arg(filePath, key));
}

void MetadataFile::writeAtomically(const QString& filePath, const QByteArray& bytes) {
  try {
    platform::FileWriter::write(filePath, bytes);
  } catch (const platform::FileWriteError& error) {
    throw HandoffError(error.message());
  }
}

QJsonValue MetadataReader::value(const QString& key) const {
  return failed() ? QJsonValue(QJsonValue::Undefined) : m_object.value(key);
}

void MetadataReader::fail(const QString& key) {
  if (!m_failedKey) m_failedKey = key;
}

QString MetadataReader::string(const QString& key) {
  const QJsonValue found = value(key);
  if (!found.isString()) fail(key);
  return found.toString();
}

bool MetadataReader::boolean(const QString& key) {
  const QJsonValue found = value(key);
  if (!found.isBool()) fail(key);
  return found.toBool();
}

QJsonArray MetadataReader::array(const QString& key) {
  const QJsonValue found = value(key);
  if (!found.isArray()) fail(key);
  return found.toArray();
}

std::optional<QString> MetadataReader::optionalString(const QString& key) {
  const QJsonValue found = value(key);
  if (found.isUndefined() || found.isNull()) return std::nullopt;
  if (!found.isString()) {
    fail(key);
    return std::nullopt;
  }
  return found.toString();
}

std::optional<int32_t> MetadataReader::optionalInt32(const QString& key) {
  const QJsonValue found = value(key);
  if (found.isUndefined() || found.isNull()) return std::nullopt;
  const double number = found.toDouble(std::nan(""));
  if (!found.isDouble() || std::trunc(number) != number || number < std::numeric_limits<int32_t>::min() ||
      number > std::numeric_limits<int32_t>::max()) {
    fail(key);
    return std::nullopt;
  }
  return static_cast<int32_t>(number);
}

QString MetadataFile::pathInFolder(const QUrl& folder, const QString& fileName) {
  return folder.path(QUrl::FullyDecoded) + QLatin1Char('/') + fileName;
}

bool MetadataFile::existsInFolder(const QUrl& folder, const QString& fileName) {
  return folder.isLocalFile() && QFileInfo::exists(folder.toLocalFile() + QLatin1Char('/') + fileName);
}

}  // namespace vantry
