#include "GitCore/git/GitFolderFile.h"

#include "GitCore/git/LibGitError.h"
#include "GitCore/git/LibGitHandle.h"
#include "platform/RegularFileReader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <git2.h>

#include <cerrno>
#include <cstring>
#include <variant>

#include <sys/stat.h>

namespace vantry {

namespace {

using Failure = platform::RegularFileReadFailure;

// What stands at a path instead of a regular file, in words.
QString kindOf(mode_t mode) {
  if (S_ISDIR(mode)) return QStringLiteral("a folder");
  if (S_ISFIFO(mode)) return QStringLiteral("a named pipe");
  if (S_ISCHR(mode) || S_ISBLK(mode)) return QStringLiteral("a device");
  if (S_ISSOCK(mode)) return QStringLiteral("a socket");
  return QStringLiteral("a special file");
}

[[noreturn]] void refuse(const QString& path, const QString& why) {
  throw LibGitError(GIT_ERROR, QStringLiteral("'%1' %2; git keeps a regular file there").arg(path, why));
}

[[noreturn]] void refuseKind(const QString& path, mode_t mode) {
  refuse(path, QStringLiteral("is %1").arg(kindOf(mode)));
}

// The status of what `path` names, links followed; none when nothing is
// there.
std::optional<struct stat> statusOf(const QString& path) {
  struct stat status {};
  if (::stat(QFile::encodeName(path).constData(), &status) == 0) return status;
  if (errno == ENOENT || errno == ENOTDIR) return std::nullopt;
  throw LibGitError(
      GIT_ERROR,
      QStringLiteral("'%1' cannot be read: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno))));
}

void requireRegularOrAbsent(const QString& path) {
  if (const std::optional<struct stat> status = statusOf(path); status && !S_ISREG(status->st_mode))
    refuseKind(path, status->st_mode);
}

// The files libgit2 opens by name in a git folder or its common folder.
// Each folder gets the whole list: which of them lives where depends on
// whether the working tree is a linked one, and a file that is not there is
// passed over.
constexpr const char* kCheckedFiles[] = {
    "HEAD",        "config",       "config.worktree", "commondir",        "index",
    "packed-refs", "shallow",      "ORIG_HEAD",       "FETCH_HEAD",       "MERGE_HEAD",
    "MERGE_MSG",   "MERGE_MODE",   "AUTO_MERGE",      "CHERRY_PICK_HEAD", "REVERT_HEAD",
    "SQUASH_MSG",  "info/exclude", "info/attributes", "info/grafts",      "objects/info/alternates",
};

// The folders whose files a rebase or a sequence of picks reads.
constexpr const char* kStateFolders[] = {"rebase-merge", "rebase-apply", "sequencer"};

void checkFolder(const QString& folder) {
  const QDir dir(folder);
  for (const char* name : kCheckedFiles) requireRegularOrAbsent(dir.filePath(QString::fromLatin1(name)));
  for (const char* name : kStateFolders) {
    const QString stateFolder = dir.filePath(QString::fromLatin1(name));
    const std::optional<struct stat> status = statusOf(stateFolder);
    if (!status || !S_ISDIR(status->st_mode)) continue;
    // git keeps files only there, one level deep.
    for (const QFileInfo& entry :
         QDir(stateFolder)
             .entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
      requireRegularOrAbsent(entry.filePath());
  }
}

// The folder a one-line pointer file ("gitdir: <path>", or a bare path as
// commondir holds) names, relative to `base`; none when it names none.
std::optional<QString> pointedFolder(const QString& file, const QString& base, const QByteArray& prefix) {
  const std::optional<QByteArray> bytes = GitFolderFile::read(file);
  if (!bytes) return std::nullopt;
  QByteArray line = bytes->left(bytes->indexOf('\n') < 0 ? bytes->size() : bytes->indexOf('\n')).trimmed();
  if (!line.startsWith(prefix)) return std::nullopt;
  line = line.mid(prefix.size()).trimmed();
  if (line.isEmpty()) return std::nullopt;
  return QDir::cleanPath(QDir(base).absoluteFilePath(QFile::decodeName(line)));
}

}  // namespace

std::optional<QByteArray> GitFolderFile::read(const QString& path) {
  const platform::RegularFileReader::Result result = platform::RegularFileReader::read(path, kMaximumSize);
  if (const auto* bytes = std::get_if<QByteArray>(&result)) return *bytes;
  const Failure& failure = std::get<Failure>(result);
  switch (failure.kind) {
    case Failure::Kind::cannotOpen:
      if (failure.errorCode == ENOENT || failure.errorCode == ENOTDIR) return std::nullopt;
      break;
    case Failure::Kind::isFolder:
      refuseKind(path, S_IFDIR);
    case Failure::Kind::isLink:
    case Failure::Kind::notRegularFile:
      if (const std::optional<struct stat> status = statusOf(path)) refuseKind(path, status->st_mode);
      refuse(path, QStringLiteral("is not a regular file"));
    case Failure::Kind::tooLarge:
      refuse(path, QStringLiteral("is larger than %1 MB").arg(kMaximumSize / (1024 * 1024)));
    case Failure::Kind::readFailed:
      break;
  }
  throw LibGitError(GIT_ERROR, QStringLiteral("'%1' cannot be read: %2").arg(path, failure.systemMessage()));
}

void GitFolderFile::checkConfigurationFiles() {
  using Finder = int (*)(git_buf*);
  for (const Finder find :
       {git_config_find_global, git_config_find_xdg, git_config_find_system, git_config_find_programdata}) {
    LibGitBuffer found;
    // A level without a file is answered as GIT_ENOTFOUND: nothing to judge.
    if (find(found.get()) != 0) {
      git_error_clear();
      continue;
    }
    if (!found.isEmpty())
      requireRegularOrAbsent(QFile::decodeName(QByteArray(found.data(), qsizetype(found.size()))));
  }
}

void GitFolderFile::checkRepository(const QString& repositoryPath) {
  checkConfigurationFiles();
  const QString path = QDir::cleanPath(repositoryPath);
  QString gitFolder = path;
  const QString dotGit = QDir(path).filePath(QStringLiteral(".git"));
  if (const std::optional<struct stat> status = statusOf(dotGit)) {
    if (S_ISDIR(status->st_mode))
      gitFolder = dotGit;
    else if (!S_ISREG(status->st_mode))
      refuseKind(dotGit, status->st_mode);
    else if (const std::optional<QString> linked = pointedFolder(dotGit, path, "gitdir:"))
      gitFolder = *linked;
  }
  checkFolder(gitFolder);
  if (const std::optional<QString> common =
          pointedFolder(QDir(gitFolder).filePath(QStringLiteral("commondir")), gitFolder, QByteArray()))
    if (*common != gitFolder) checkFolder(*common);
}

}  // namespace vantry
