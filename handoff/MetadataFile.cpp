#include "handoff/MetadataFile.h"

#include "handoff/HandoffError.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QUuid>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace vantry {

namespace {
HandoffError writeError(const QString& filePath, int error) {
  return HandoffError(
      QStringLiteral("Could not write %1: %2").arg(filePath, QString::fromLocal8Bit(std::strerror(error))));
}

HandoffError decodingError(const QString& filePath, const QString& key) {
  return HandoffError(QStringLiteral("The session file %1 has no valid \"%2\"").arg(filePath, key));
}
}  // namespace

QByteArray MetadataFile::encode(const QJsonObject& object) {
  // Compact JSON has no "/" outside strings, so every one is inside a string.
  QByteArray bytes = QJsonDocument(object).toJson(QJsonDocument::Compact);
  bytes.replace('/', QByteArrayLiteral("\\/"));
  return bytes;
}

QJsonObject MetadataFile::read(const QString& filePath) {
  QFile file(filePath);
  if (!file.open(QIODevice::ReadOnly)) {
    throw HandoffError(QStringLiteral("Could not read %1: %2").arg(filePath, file.errorString()));
  }
  QJsonParseError error{};
  const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
  if (error.error != QJsonParseError::NoError || !document.isObject()) {
    throw HandoffError(QStringLiteral("The session file %1 is not a JSON object").arg(filePath));
  }
  return document.object();
}

void MetadataFile::writeAtomically(const QString& filePath, const QByteArray& bytes) {
  // Not QSaveFile: it writes to the target of a link standing at the path.
  // A new file beside it, created exclusively, is renamed over the path;
  // rename replaces a link and never follows it.
  const QFileInfo info(filePath);
  const QString temporary = info.path() + QStringLiteral("/.") + info.fileName() + QLatin1Char('-') +
                            QUuid::createUuid().toString(QUuid::WithoutBraces);
  const QByteArray temporaryName = QFile::encodeName(temporary);
  const int fd =
      ::open(temporaryName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) throw writeError(filePath, errno);
  qsizetype written = 0;
  while (written < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.constData() + written, size_t(bytes.size() - written));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int error = errno;
      ::close(fd);
      ::unlink(temporaryName.constData());
      throw writeError(filePath, error);
    }
    written += n;
  }
  if (::fsync(fd) != 0 || ::close(fd) != 0) {
    const int error = errno;
    ::unlink(temporaryName.constData());
    throw writeError(filePath, error);
  }
  if (::rename(temporaryName.constData(), QFile::encodeName(filePath).constData()) != 0) {
    const int error = errno;
    ::unlink(temporaryName.constData());
    throw writeError(filePath, error);
  }
}

QString MetadataFile::requiredString(const QJsonObject& object, const QString& key, const QString& filePath) {
  const QJsonValue value = object.value(key);
  if (!value.isString()) throw decodingError(filePath, key);
  return value.toString();
}

bool MetadataFile::requiredBool(const QJsonObject& object, const QString& key, const QString& filePath) {
  const QJsonValue value = object.value(key);
  if (!value.isBool()) throw decodingError(filePath, key);
  return value.toBool();
}

}  // namespace vantry
