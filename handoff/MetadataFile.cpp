/*
 * Reads, checks and writes the JSON objects kept in session folders. A read passes through a
 * size-bounded reader of regular files and then the JSON parser, and either failure becomes a text
 * that the throwing form puts into a HandoffError. Typed values are then taken from the object
 * through a reader that remembers its first bad key, so that the final error can name it. Writing
 * takes bytes that are already encoded.
 */
#include "handoff/MetadataFile.h"

#include "handoff/HandoffError.h"
#include "platform/FileWriter.h"
#include "platform/RegularFileReader.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

#include <cmath>
#include <limits>
#include <variant>

namespace vantry {

namespace {

// A session file holds a few hundred bytes per compared file: this covers a
// difftool run over a hundred thousand files and stops a file that is no
// session's from being read whole into memory.
constexpr qint64 kMaximumMetadataSize = qint64(64) << 20;

QString reasonFor(const platform::RegularFileReadFailure& failure) {
  using Kind = platform::RegularFileReadFailure::Kind;
  switch (failure.kind) {
    case Kind::isLink:
      return QStringLiteral("it is a symbolic link");
    case Kind::isFolder:
    case Kind::notRegularFile:
      return QStringLiteral("it is not a regular file");
    case Kind::tooLarge:
      // Shifting back by 20 bits turns bytes into MiB: 67108864 >> 20 is 64.
      return QStringLiteral("it is larger than %1 MiB").arg(kMaximumMetadataSize >> 20);
    case Kind::cannotOpen:
    case Kind::readFailed:
      break;
  }
  return failure.systemMessage();
}

}  // namespace

QByteArray MetadataFile::encode(const QJsonObject& object) {
  // Compact JSON has no "/" outside strings, so every one is inside a string.
  QByteArray bytes = QJsonDocument(object).toJson(QJsonDocument::Compact);
  // "/work/app" is stored as "\/work\/app"; a JSON parser reads both as the same string.
  bytes.replace('/', QByteArrayLiteral("\\/"));
  return bytes;
}

std::optional<QJsonObject> MetadataFile::tryRead(const QString& filePath, QString* problem) {
  const auto fail = [&](const QString& reason) -> std::optional<QJsonObject> {
    if (problem) *problem = QStringLiteral("Could not read %1: %2").arg(filePath, reason);
    return std::nullopt;
  };
  // Not through a link, and only a regular file: a pipe or a device standing
  // at the path must not hold the reader.
  const platform::RegularFileReader::Result read = platform::RegularFileReader::read(
      filePath, kMaximumMetadataSize, platform::RegularFileReader::Links::refused);
  if (const auto* failure = std::get_if<platform::RegularFileReadFailure>(&read))
    return fail(reasonFor(*failure));
  const QByteArray& bytes = std::get<QByteArray>(read);
  QJsonParseError error{};
  const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
  // A well-formed document with an array at the top is refused too, since values are looked up by
  // key.
  if (error.error != QJsonParseError::NoError || !document.isObject()) {
    if (problem) *problem = QStringLiteral("The session file %1 is not a JSON object").arg(filePath);
    return std::nullopt;
  }
  return document.object();
}

// Both failing paths of tryRead fill `problem`, so the error has a reason to show.
QJsonObject MetadataFile::read(const QString& filePath) {
  QString problem;
  auto object = tryRead(filePath, &problem);
  if (!object) throw HandoffError(problem);
  return *std::move(object);
}

HandoffError MetadataFile::decodingError(const QString& filePath, const QString& key) {
  return HandoffError(QStringLiteral("The session file %1 has no valid \"%2\"").arg(filePath, key));
}

// The writer's own error type stops here; its message goes on in a HandoffError.
void MetadataFile::writeAtomically(const QString& filePath, const QByteArray& bytes) {
  try {
    platform::FileWriter::write(filePath, bytes);
  } catch (const platform::FileWriteError& error) {
    throw HandoffError(error.message());
  }
}

// Once a key has failed, each later lookup answers undefined, so no value read after the failure
// comes from the object.
QJsonValue MetadataReader::value(const QString& key) const {
  return failed() ? QJsonValue(QJsonValue::Undefined) : m_object.value(key);
}

void MetadataReader::fail(const QString& key) {
  if (!m_failedKey) m_failedKey = key;
}

QString MetadataReader::string(const QString& key) {
  const QJsonValue found = value(key);
  // A missing key comes back as undefined, which is not a string, and so fails like a wrong type.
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
  // After an earlier failure the value is undefined as well, so the answer is absent and the first
  // failed key stays.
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
  // JSON numbers are compared as doubles: 3.0 passes as 3, while 3.5 fails the truncation test and
  // 2147483648 the range test. The range must be tested before the cast, because casting a double
  // that does not fit int32_t is undefined behaviour.
  if (!found.isDouble() || std::trunc(number) != number || number < std::numeric_limits<int32_t>::min() ||
      number > std::numeric_limits<int32_t>::max()) {
    fail(key);
    return std::nullopt;
  }
  return static_cast<int32_t>(number);
}

// The path is decoded, so "%20" in the URL becomes a space in the file path.
QString MetadataFile::pathInFolder(const QUrl& folder, const QString& fileName) {
  return folder.path(QUrl::FullyDecoded) + QLatin1Char('/') + fileName;
}

// The scheme is tested first, so that the path of a web link is not looked up on the disk.
bool MetadataFile::existsInFolder(const QUrl& folder, const QString& fileName) {
  return folder.isLocalFile() && QFileInfo::exists(folder.toLocalFile() + QLatin1Char('/') + fileName);
}

}  // namespace vantry
