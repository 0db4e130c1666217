#pragma once

#include <QJsonObject>
#include <QString>
#include <QUrl>

#include <optional>

namespace vantry {

// A file-history request (".vantry-history").
class HistoryMetaData {
 public:
  HistoryMetaData(QString repo, QString historyFile, QString path);

  // Makes a fresh request folder named by a new UUID in the private folder
  // and writes the metadata into it; throws HandoffError.
  static HistoryMetaData create(const QString& repo, const QString& historyFile);

  static bool exists(const QUrl& folder);
  // Reads the folder's ".vantry-history"; throws HandoffError.
  static HistoryMetaData load(const QUrl& folder);
  // As load; absent when the file cannot be read or decoded.
  static std::optional<HistoryMetaData> tryLoad(const QUrl& folder);

  QJsonObject toJson() const;

  const QString& repo() const { return m_repo; }
  const QString& historyFile() const { return m_historyFile; }
  const QString& path() const { return m_path; }

  bool operator==(const HistoryMetaData& other) const = default;

 private:
  QString m_repo;
  QString m_historyFile;
  QString m_path;
};

}  // namespace vantry
