#include "GitKit/search/SearchIndexLocation.h"

#include "Utilities/Logging.h"
#include "platform/FileDescriptor.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vantry {

namespace {

const QString kBundleIdentifier = QStringLiteral("com.quendar.vantry");
const QString kCommitIndexFolder = QStringLiteral("commit-index");
const QString kIndexFileName = QStringLiteral("skindex");
const QString kStateFileName = QStringLiteral("index-state");
const char* const kSetAsideStateName = "index-state.unusable";
// The names the index leaves in its folder: SQLite names its companions
// after the database file.
const char* const kIndexFileNames[] = {"skindex", "skindex-wal", "skindex-shm", "skindex-journal",
                                       "index-state"};

enum class LinkInPlace { refused, removed };

// Makes `path` a folder of its own. mkdir never follows a link in the last
// place, and what already stands there is looked at with lstat, so nothing
// is made through a link.
bool makeRealFolder(const QString& path, LinkInPlace links) {
  const QByteArray name = QFile::encodeName(path);
  if (::mkdir(name.constData(), 0777) == 0) return true;
  if (errno != EEXIST) return false;
  struct stat status {};
  if (::lstat(name.constData(), &status) != 0) return false;
  if (S_ISDIR(status.st_mode)) return true;
  if (!S_ISLNK(status.st_mode) || links == LinkInPlace::refused) return false;
  if (::unlink(name.constData()) != 0) return false;
  logError(nullptr, "a link stood in the place of the search index folder %@; it was removed", path);
  return ::mkdir(name.constData(), 0777) == 0;
}

// A folder opened as itself: the open fails on a link, so that the names
// removed or renamed through it are the folder's own even when a link is
// put in its place meanwhile.
class FolderHandle {
 public:
  explicit FolderHandle(const QString& path)
      : m_fd(::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)) {}
  int fd() const { return m_fd.get(); }

 private:
  platform::FileDescriptor m_fd;
};

void removeIndexFilesIn(const FolderHandle& folder) {
  // unlink never removes a folder and removes a link itself, never what it
  // points to.
  for (const char* name : kIndexFileNames) ::unlinkat(folder.fd(), name, 0);
}

}  // namespace

QString hexEncodedString(QByteArrayView bytes, HexEncodingOptions options) {
  const char* digits = options == HexEncodingOptions::upperCase ? "0123456789ABCDEF" : "0123456789abcdef";
  QString text;
  text.reserve(bytes.size() * 2);
  for (const char byte : bytes) {
    const auto value = static_cast<unsigned char>(byte);
    text.append(QLatin1Char(digits[value >> 4]));
    text.append(QLatin1Char(digits[value & 0x0f]));
  }
  return text;
}

std::optional<QString> searchIndexRootDirectory() {
  // GenericCacheLocation is $XDG_CACHE_HOME or ~/.cache; the bundle folder
  // below it is ours.
  const QString caches = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
  if (caches.isEmpty() || !QDir::isAbsolutePath(caches)) return std::nullopt;
  // A caches folder that cannot hold ours is no caches folder.
  if (!QDir().mkpath(caches)) return std::nullopt;
  // The real path holds no link, so that the database, which refuses any
  // link in its path, opens below it.
  const QString real = QFileInfo(caches).canonicalFilePath();
  if (real.isEmpty()) return std::nullopt;
  // The bundle folder may hold more than the index: a link there is left
  // to its owner, and the index stays away.
  const QString bundle = real + QLatin1Char('/') + kBundleIdentifier;
  if (!makeRealFolder(bundle, LinkInPlace::refused)) return std::nullopt;
  const QString root = bundle + QLatin1Char('/') + kCommitIndexFolder;
  if (!makeRealFolder(root, LinkInPlace::removed)) return std::nullopt;
  return root;
}

std::optional<QString> indexFolder(const QUrl& repositoryURL) {
  if (repositoryURL.isEmpty()) return std::nullopt;
  const std::optional<QString> root = searchIndexRootDirectory();
  if (!root) return std::nullopt;
  const QByteArray digest =
      QCryptographicHash::hash(repositoryURL.path(QUrl::FullyDecoded).toUtf8(), QCryptographicHash::Sha1);
  return *root + QLatin1Char('/') + hexEncodedString(digest);
}

std::optional<QString> preparedIndexFolder(const QUrl& repositoryURL) {
  const std::optional<QString> folder = indexFolder(repositoryURL);
  if (!folder) return std::nullopt;
  if (!makeRealFolder(*folder, LinkInPlace::removed)) {
    logError(nullptr, "commit search goes on without an index: %@ cannot be made a folder", *folder);
    return std::nullopt;
  }
  return folder;
}

QString indexDatabasePath(const QString& folder) { return folder + QLatin1Char('/') + kIndexFileName; }

QString indexStatePath(const QString& folder) { return folder + QLatin1Char('/') + kStateFileName; }

bool isRealFolder(const QString& path) {
  struct stat status {};
  return ::lstat(QFile::encodeName(path).constData(), &status) == 0 && S_ISDIR(status.st_mode);
}

void removeIndexFolder(const QString& folder) {
  const QByteArray name = QFile::encodeName(folder);
  struct stat status {};
  if (::lstat(name.constData(), &status) != 0) return;
  if (S_ISLNK(status.st_mode)) {
    if (::unlink(name.constData()) == 0)
      logError(nullptr, "a link stood in the place of the search index folder %@; it was removed", folder);
    return;
  }
  {
    const FolderHandle handle(folder);
    if (handle.fd() < 0) return;
    removeIndexFilesIn(handle);
  }
  // Only an empty folder goes, and rmdir never follows a link.
  ::rmdir(name.constData());
}

void removeIndexFiles(const QString& folder) {
  const FolderHandle handle(folder);
  if (handle.fd() >= 0) removeIndexFilesIn(handle);
}

SearchIndexesSize measureSearchIndexes(const QString& root) {
  SearchIndexesSize size;
  if (!isRealFolder(root)) return size;
  // Links are neither listed nor entered.
  const QDir::Filters filters =
      QDir::Dirs | QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot | QDir::NoSymLinks;
  for (const QFileInfo& entry : QDir(root).entryInfoList(filters)) {
    if (entry.isDir()) ++size.indexes;
  }
  QDirIterator files(root, filters, QDirIterator::Subdirectories);
  while (files.hasNext()) {
    const QFileInfo entry = files.nextFileInfo();
    if (entry.isFile()) size.bytes += entry.size();
  }
  return size;
}

bool setAsideIndexState(const QString& folder) {
  const FolderHandle handle(folder);
  if (handle.fd() < 0) return false;
  const QByteArray state = QFile::encodeName(kStateFileName);
  // rename moves a link itself and a folder whole; it opens neither.
  return ::renameat(handle.fd(), state.constData(), handle.fd(), kSetAsideStateName) == 0;
}

}  // namespace vantry
