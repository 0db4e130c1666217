#include "handoff/HistoryMetaData.h"

#include "handoff/MetadataFile.h"
#include "handoff/PrivateFolder.h"

#include <QFileInfo>
#include <QUuid>

namespace vantry {

namespace {
const QString kMetadataFileName = QStringLiteral(".vantry-history");
}

HistoryMetaData::HistoryMetaData(QString repo, QString historyFile, QString path)
    : m_repo(std::move(repo)), m_historyFile(std::move(historyFile)), m_path(std::move(path)) {}

HistoryMetaData HistoryMetaData::create(const QString& repo, const QString& historyFile) {
  const QString folder = PrivateFolder::ensure() + QLatin1Char('/') +
                         QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
  HistoryMetaData record(repo, historyFile, folder);
  const QByteArray bytes = MetadataFile::encode(record.toJson());
  PrivateFolder::ensureSubfolder(folder);
  MetadataFile::writeAtomically(folder + QLatin1Char('/') + kMetadataFileName, bytes);
  return record;
}

bool HistoryMetaData::exists(const QUrl& folder) {
  return folder.isLocalFile() &&
         QFileInfo::exists(folder.toLocalFile() + QLatin1Char('/') + kMetadataFileName);
}

HistoryMetaData HistoryMetaData::load(const QUrl& folder) {
  const QString filePath = folder.path(QUrl::FullyDecoded) + QLatin1Char('/') + kMetadataFileName;
  const QJsonObject object = MetadataFile::read(filePath);
  return HistoryMetaData(MetadataFile::requiredString(object, QStringLiteral("repo"), filePath),
                         MetadataFile::requiredString(object, QStringLiteral("historyFile"), filePath),
                         MetadataFile::requiredString(object, QStringLiteral("path"), filePath));
}

QJsonObject HistoryMetaData::toJson() const {
  return QJsonObject{{QStringLiteral("repo"), m_repo},
                     {QStringLiteral("historyFile"), m_historyFile},
                     {QStringLiteral("path"), m_path}};
}

}  // namespace vantry
