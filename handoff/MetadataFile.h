#pragma once

#include "handoff/HandoffError.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QUrl>

#include <cstdint>
#include <optional>

namespace vantry {

// The JSON form shared by the session metadata files: one compact object,
// no line breaks, every "/" inside strings written as "\/".
class MetadataFile {
 public:
  static QByteArray encode(const QJsonObject& object);

  // Reads the whole file and parses one JSON object; absent when the file
  // cannot be read, is not a regular file of a bounded size (a link, a pipe
  // or a device is never opened for reading) or is not a JSON object, with
  // the reason in `problem`. Never waits on the file.
  static std::optional<QJsonObject> tryRead(const QString& filePath, QString* problem = nullptr);
  // As tryRead; throws HandoffError with the reason.
  static QJsonObject read(const QString& filePath);

  // Writes `bytes` to a new temporary file beside `filePath` and renames it
  // over `filePath`, so that a reader sees the old file or the new one,
  // never part of one. Whatever stood at `filePath` (a link included) is
  // replaced, never written through. Throws HandoffError.
  static void writeAtomically(const QString& filePath, const QByteArray& bytes);

  // The error for a file whose `key` is missing or of the wrong type.
  static HandoffError decodingError(const QString& filePath, const QString& key);

  // Where a session folder keeps its metadata file `fileName`.
  static QString pathInFolder(const QUrl& folder, const QString& fileName);
  // Whether `folder` is a local folder that holds `fileName`.
  static bool existsInFolder(const QUrl& folder, const QString& fileName);

  // Reads `filePath` and decodes it with `decode(object, &failedKey)`;
  // throws HandoffError naming the file and the key that failed.
  template <typename Decode>
  static auto load(const QString& filePath, Decode decode) {
    QString failedKey;
    auto record = decode(read(filePath), &failedKey);
    if (!record) throw decodingError(filePath, failedKey);
    return *std::move(record);
  }
};

// Typed reads of the keys of one metadata object. A read of a required key
// that is missing or of the wrong type, or of an optional key of the wrong
// type, fails the reader: it keeps the first such key and answers empty
// values from then on, so that a decoder reads every key and checks once.
class MetadataReader {
 public:
  explicit MetadataReader(QJsonObject object) : m_object(std::move(object)) {}

  QString string(const QString& key);
  bool boolean(const QString& key);
  QJsonArray array(const QString& key);
  // Absent when the key is missing or null.
  std::optional<QString> optionalString(const QString& key);
  std::optional<int32_t> optionalInt32(const QString& key);

  // Fails the reader at `key` unless it failed already.
  void fail(const QString& key);
  bool failed() const { return m_failedKey.has_value(); }
  // The first key that failed; empty while none has.
  QString failedKey() const { return m_failedKey.value_or(QString()); }

 private:
  QJsonValue value(const QString& key) const;

  QJsonObject m_object;
  std::optional<QString> m_failedKey;
};

}  // namespace vantry
