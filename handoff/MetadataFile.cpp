#include "handoff/MetadataFile.h"

#include "handoff/HandoffError.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QSaveFile>

namespace vantry {

namespace {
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
  QSaveFile file(filePath);
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
    throw HandoffError(QStringLiteral("Could not write %1: %2").arg(filePath, file.errorString()));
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
