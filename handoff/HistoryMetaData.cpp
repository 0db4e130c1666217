/*
 * Stores a file-history request as a JSON metadata file in a folder of its own and reads it back.
 * create() writes the folder and file, and load() and tryLoad() pass the parsed object through the
 * same decode(), differing in how they report failure. The keys in toJson() and decode() must stay
 * the same.
 */
#include "handoff/HistoryMetaData.h"

#include "handoff/MetadataFile.h"
#include "handoff/PrivateFolder.h"

#include <QUuid>

namespace vantry {

namespace {

const QString kMetadataFileName = QStringLiteral(".vantry-history");

// Reads all three strings first and checks for failure once afterwards. `failedKey` may be null,
// as tryLoad() has no use for the name.
std::optional<HistoryMetaData> decode(const QJsonObject& object, QString* failedKey) {
  MetadataReader reader(object);
  QString repo = reader.string(QStringLiteral("repo"));
  QString historyFile = reader.string(QStringLiteral("historyFile"));
  QString path = reader.string(QStringLiteral("path"));
  if (reader.failed()) {
    if (failedKey) *failedKey = reader.failedKey();
    return std::nullopt;
  }
  return HistoryMetaData(std::move(repo), std::move(historyFile), std::move(path));
}

}  // namespace

HistoryMetaData::HistoryMetaData(QString repo, QString historyFile, QString path)
    : m_repo(std::move(repo)), m_historyFile(std::move(historyFile)), m_path(std::move(path)) {}

HistoryMetaData HistoryMetaData::create(const QString& repo, const QString& historyFile) {
  // Upper-case UUID without braces, so each request gets a folder name of its own directly under
  // the private folder.
  const QString folder = PrivateFolder::ensure() + QLatin1Char('/') +
                         QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
  HistoryMetaData record(repo, historyFile, folder);
  // Encoded before the folder is made, so that an exception here leaves no empty folder behind.
  // The folder must exist before the file is written into it.
  const QByteArray bytes = MetadataFile::encode(record.toJson());
  PrivateFolder::ensureSubfolder(folder);
  MetadataFile::writeAtomically(folder + QLatin1Char('/') + kMetadataFileName, bytes);
  return record;
}

bool HistoryMetaData::exists(const QUrl& folder) {
  return MetadataFile::existsInFolder(folder, kMetadataFileName);
}

// The record's path is the one stored in the file, not the folder it was loaded from.
HistoryMetaData HistoryMetaData::load(const QUrl& folder) {
  return MetadataFile::load(MetadataFile::pathInFolder(folder, kMetadataFileName), decode);
}

std::optional<HistoryMetaData> HistoryMetaData::tryLoad(const QUrl& folder) {
  const auto object = MetadataFile::tryRead(MetadataFile::pathInFolder(folder, kMetadataFileName));
  if (!object) return std::nullopt;
  return decode(*object, nullptr);
}

QJsonObject HistoryMetaData::toJson() const {
  return QJsonObject{{QStringLiteral("repo"), m_repo},
                     {QStringLiteral("historyFile"), m_historyFile},
                     {QStringLiteral("path"), m_path}};
}

}  // namespace vantry
