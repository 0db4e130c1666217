#pragma once

#include "handoff/DiffToolSession.h"
#include "handoff/DifftoolOptions.h"

#include <QJsonObject>
#include <QString>
#include <QUrl>

#include <cstddef>
#include <optional>
#include <vector>

namespace vantry {

// The metadata of a difftool session (".vantry-difftool"): the session
// values of its first tool run and every file pair in arrival order.
class DiffToolMetaData : public DiffToolSession {
 public:
  struct Entry {
    Entry(QString localPath, QString remotePath, QString mergedPath)
        : local(std::move(localPath)), remote(std::move(remotePath)), merged(std::move(mergedPath)) {}
    // The three side paths of `options`, each passed through
    // preserveDifftoolSideFile; throws HandoffError.
    explicit Entry(const DifftoolOptions& options);
    bool operator==(const Entry& other) const = default;

    QString local;
    QString remote;
    QString merged;
  };

  // A new record with the options' session values and their one entry; throws.
  explicit DiffToolMetaData(const DifftoolOptions& options);

  // The session's metadata when its file exists and decodes; absent
  // otherwise (the caller then starts a new session).
  static std::optional<DiffToolMetaData> existing(const DifftoolOptions& options);

  // True when `folder` is a file URL of a folder holding ".vantry-difftool".
  static bool exists(const QUrl& folder);
  // Reads and decodes the folder's ".vantry-difftool"; throws HandoffError.
  static DiffToolMetaData load(const QUrl& folder);
  // As load; absent when the file cannot be read or decoded.
  static std::optional<DiffToolMetaData> tryLoad(const QUrl& folder);
  // Decodes a record; throws HandoffError naming `filePath`.
  static DiffToolMetaData fromJson(const QJsonObject& object, const QString& filePath);
  // Decodes a record; absent, with the first key that failed in
  // `failedKey`, when a key is missing or of the wrong type.
  static std::optional<DiffToolMetaData> decode(const QJsonObject& object, QString* failedKey = nullptr);

  // A copy with the options' file pair added; the session values stay.
  DiffToolMetaData appending(const DifftoolOptions& options) const;

  // Prints "Writing to: " and the metadata path on standard output, then
  // writes the record into its own session folder; throws HandoffError.
  void writeToSessionFolder() const;

  // Options for the pairs not in `earlier` yet, first occurrences in order.
  std::vector<DifftoolOptions> newOptions(const std::optional<DiffToolMetaData>& earlier) const;

  QJsonObject toJson() const;

  const QString& repo() const override { return m_repo; }
  std::optional<int32_t> pid() const override { return m_pid; }
  const std::optional<QString>& revspecA() const override { return m_revspecA; }
  const std::optional<QString>& revspecB() const override { return m_revspecB; }
  bool useMergeBase() const { return m_useMergeBase; }
  bool unstaged() const { return m_unstaged; }
  bool staged() const { return m_staged; }
  bool isMerge() const { return m_isMerge; }
  const std::vector<Entry>& entries() const { return m_entries; }

 private:
  DiffToolMetaData() = default;

  QString m_repo;
  std::optional<int32_t> m_pid;
  std::optional<QString> m_revspecA;
  std::optional<QString> m_revspecB;
  bool m_useMergeBase = false;
  bool m_unstaged = false;
  bool m_staged = false;
  bool m_isMerge = false;
  std::vector<Entry> m_entries;
};

size_t qHash(const DiffToolMetaData::Entry& entry, size_t seed = 0);

// Where the application finds a side file: "/dev/null", an empty path, a
// file inside the repository and a missing absolute path are used as they
// are; any other file is copied into the session folder (git removes its
// temporary side files as soon as the tool returns). Throws HandoffError.
QString preserveDifftoolSideFile(const QString& path, const DifftoolOptions& session);

}  // namespace vantry
