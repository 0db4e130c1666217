#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

namespace vantry {

// The JSON form shared by the session metadata files: one compact object,
// no line breaks, every "/" inside strings written as "\/".
class MetadataFile {
 public:
  static QByteArray encode(const QJsonObject& object);

  // Reads the whole file and parses one JSON object; throws HandoffError
  // when the file cannot be read or is not a JSON object.
  static QJsonObject read(const QString& filePath);

  // Writes `bytes` to a new temporary file beside `filePath` and renames it
  // over `filePath`, so that a reader sees the old file or the new one,
  // never part of one. Whatever stood at `filePath` (a link included) is
  // replaced, never written through. Throws HandoffError.
  static void writeAtomically(const QString& filePath, const QByteArray& bytes);

  // Typed reads of required and optional keys; a missing required key or a
  // value of the wrong type throws HandoffError naming `filePath`.
  static QString requiredString(const QJsonObject& object, const QString& key, const QString& filePath);
  static bool requiredBool(const QJsonObject& object, const QString& key, const QString& filePath);
};

}  // namespace vantry
