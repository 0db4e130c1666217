#pragma once

#include <QJsonObject>
#include <QString>
#include <QUrl>

#include <optional>

namespace vantry {

// The metadata of a git mergetool session (".vantry-mergetool").
class MergeToolMetaData {
 public:
  // The outcome of a merge session; the raw value is what "status" holds.
  enum class Result { ok = 0, error = -1, failedToOpen = -2, didNotResolve = -3 };
  static std::optional<Result> resultFromRawValue(int rawValue);

  MergeToolMetaData(QString repo, QString fileToMerge, QString path);

  // Makes a fresh session folder named by a new UUID in the private folder
  // and writes the metadata into it; throws HandoffError.
  static MergeToolMetaData create(const QString& repo, const QString& fileToMerge);

  static bool exists(const QUrl& folder);
  // Reads the folder's ".vantry-mergetool"; throws HandoffError. The record's
  // `path` is the folder it was read from, whatever the file says, so that
  // an outcome is only ever written into the folder the session came from.
  static MergeToolMetaData load(const QUrl& folder);
  // As load; absent when the file cannot be read or decoded.
  static std::optional<MergeToolMetaData> tryLoad(const QUrl& folder);

  // Writes `rawValue` as decimal text to "status" in the session folder,
  // whole or not at all; does nothing when the folder is missing or not
  // writable. Throws HandoffError when the write fails.
  void writeStatus(int rawValue) const;

  // Whether a tool still waits for this session's outcome: the tool holds
  // the folder while it waits, and its hold ends with its process.
  bool isAwaited() const;
  // Whether no tool waits for this session any more. Its folder would then
  // never be read or removed, so it is removed here, when it is a real
  // folder directly inside the private folder.
  bool removeIfAbandoned() const;

  QJsonObject toJson() const;

  const QString& repo() const { return m_repo; }
  const QString& fileToMerge() const { return m_fileToMerge; }
  const QString& path() const { return m_path; }
  QString statusPath() const { return m_path + QStringLiteral("/status"); }

  bool operator==(const MergeToolMetaData& other) const = default;

 private:
  QString m_repo;
  QString m_fileToMerge;
  QString m_path;
};

}  // namespace vantry
