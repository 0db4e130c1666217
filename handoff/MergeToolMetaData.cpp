/*
 * Keeps a merge session as a folder holding a metadata file, and later a status file with the
 * result. create() makes the folder; load() and tryLoad() read it back, taking the session's path
 * from the folder they were given. writeStatus() and removeIfAbandoned() then act on that path,
 * and the latter deletes a folder that nobody holds any more.
 */
#include "handoff/MergeToolMetaData.h"

#include "handoff/HandoffError.h"
#include "handoff/MetadataFile.h"
#include "handoff/PrivateFolder.h"
#include "handoff/SessionFolderHold.h"

#include <QDir>
#include <QFileInfo>
#include <QUuid>

#include <unistd.h>

namespace vantry {

namespace {

const QString kMetadataFileName = QStringLiteral(".vantry-mergetool");

// The record of a session read from `folderPath`; its "path" must be there
// but the folder it names is not used.
std::optional<MergeToolMetaData> decode(const QJsonObject& object, const QString& folderPath,
                                        QString* failedKey) {
  // The stored "path" is read just so that a file without it fails to decode; its value is
  // discarded.
  MetadataReader reader(object);
  reader.string(QStringLiteral("path"));
  QString repo = reader.string(QStringLiteral("repo"));
  QString fileToMerge = reader.string(QStringLiteral("fileToMerge"));
  if (reader.failed()) {
    if (failedKey) *failedKey = reader.failedKey();
    return std::nullopt;
  }
  return MergeToolMetaData(std::move(repo), std::move(fileToMerge), folderPath);
}

}  // namespace

// Accepts -3 to 0, so -4 and 1 are both absent. The bounds must follow the enum, because the cast
// itself checks nothing.
std::optional<MergeToolMetaData::Result> MergeToolMetaData::resultFromRawValue(int rawValue) {
  if (rawValue < -3 || rawValue > 0) return std::nullopt;
  return static_cast<Result>(rawValue);
}

MergeToolMetaData::MergeToolMetaData(QString repo, QString fileToMerge, QString path)
    : m_repo(std::move(repo)), m_fileToMerge(std::move(fileToMerge)), m_path(std::move(path)) {}

MergeToolMetaData MergeToolMetaData::create(const QString& repo, const QString& fileToMerge) {
  const QString folder = PrivateFolder::ensure() + QLatin1Char('/') +
                         QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
  MergeToolMetaData record(repo, fileToMerge, folder);
  // Encoding comes before the folder is made, so a failure here leaves nothing on disk.
  const QByteArray bytes = MetadataFile::encode(record.toJson());
  PrivateFolder::ensureSubfolder(folder);
  MetadataFile::writeAtomically(folder + QLatin1Char('/') + kMetadataFileName, bytes);
  return record;
}

bool MergeToolMetaData::exists(const QUrl& folder) {
  return MetadataFile::existsInFolder(folder, kMetadataFileName);
}

MergeToolMetaData MergeToolMetaData::load(const QUrl& folder) {
  // Decoded, because the path is used directly on the file system: a folder "a%20b" in the URL is
  // "a b" on disk.
  const QString folderPath = folder.path(QUrl::FullyDecoded);
  return MetadataFile::load(
      MetadataFile::pathInFolder(folder, kMetadataFileName),
      [&](const QJsonObject& object, QString* failedKey) { return decode(object, folderPath, failedKey); });
}

// Unlike load(), gives an absent result for a file that cannot be read or decoded; null tells
// decode() that the failed key is not wanted.
std::optional<MergeToolMetaData> MergeToolMetaData::tryLoad(const QUrl& folder) {
  const QString folderPath = folder.path(QUrl::FullyDecoded);
  const auto object = MetadataFile::tryRead(MetadataFile::pathInFolder(folder, kMetadataFileName));
  if (!object) return std::nullopt;
  return decode(*object, folderPath, nullptr);
}

// Returns silently when the folder is gone or cannot be written to. Creating a file in a folder
// takes both write and search permission, hence the two access flags. The value is written as
// decimal text, such as "-1", without a range check.
void MergeToolMetaData::writeStatus(int rawValue) const {
  const QFileInfo folder(m_path);
  if (!folder.isDir() || ::access(QFile::encodeName(m_path).constData(), W_OK | X_OK) != 0) return;
  MetadataFile::writeAtomically(statusPath(), QByteArray::number(rawValue));
}

bool MergeToolMetaData::isAwaited() const { return SessionFolderHold::isHeld(m_path); }

// False means that the session is still held. True means that it is not, even when the checks
// below left the folder in place.
bool MergeToolMetaData::removeIfAbandoned() const {
  if (isAwaited()) return false;
  // The path came with a request: nothing outside the private folder is
  // removed on its word.
  const QFileInfo folder(m_path);
  const std::optional<QString> privateFolder = PrivateFolder::tryEnsure();
  // The folder must be a real directory directly inside the private folder. Both sides are made
  // canonical, so a symbolic link higher up in either path does not spoil the comparison. With a
  // private folder /p, /p/A is removed, while /p/A/B and /q/A stay.
  if (privateFolder && !folder.isSymLink() && folder.isDir() &&
      QFileInfo(folder.canonicalPath()).canonicalFilePath() == QFileInfo(*privateFolder).canonicalFilePath())
    QDir(m_path).removeRecursively();
  return true;
}

// decode() requires all three keys, "path" included, so none can be left out here.
QJsonObject MergeToolMetaData::toJson() const {
  return QJsonObject{{QStringLiteral("repo"), m_repo},
                     {QStringLiteral("fileToMerge"), m_fileToMerge},
                     {QStringLiteral("path"), m_path}};
}

}  // namespace vantry
