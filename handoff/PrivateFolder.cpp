#include "handoff/PrivateFolder.h"

#include "handoff/HandoffError.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

namespace vantry {

namespace {

QString errnoText() { return QString::fromLocal8Bit(std::strerror(errno)); }

// A folder we may keep private things in: ours, a real folder, no access for
// group or others. A folder of ours with a wider mode is narrowed.
bool isPrivateFolder(const QByteArray& path, QString* problem) {
  struct stat info {};
  if (::lstat(path.constData(), &info) != 0) {
    *problem = errnoText();
    return false;
  }
  if (!S_ISDIR(info.st_mode)) {
    *problem = QStringLiteral("not a folder");
    return false;
  }
  if (info.st_uid != ::getuid()) {
    *problem = QStringLiteral("owned by another user");
    return false;
  }
  if ((info.st_mode & 077) != 0 && ::chmod(path.constData(), 0700) != 0) {
    *problem = errnoText();
    return false;
  }
  return true;
}

// Creates `folder` when missing and checks it; answers why it is not a
// private folder, or nothing when it is one.
std::optional<QString> makePrivateFolder(const QString& folder) {
  const QByteArray path = QFile::encodeName(folder);
  if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST) {
    return QStringLiteral("Could not create the folder %1: %2").arg(folder, errnoText());
  }
  QString problem;
  if (!isPrivateFolder(path, &problem)) {
    return QStringLiteral("The folder %1 is not private: %2").arg(folder, problem);
  }
  return std::nullopt;
}

void ensurePrivateFolder(const QString& folder) {
  if (const auto problem = makePrivateFolder(folder)) throw HandoffError(*problem);
}

bool usableRuntimeFolder(const QByteArray& runtime) {
  if (runtime.isEmpty() || !runtime.startsWith('/')) return false;
  struct stat info {};
  return ::stat(runtime.constData(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::getuid() &&
         ::access(runtime.constData(), W_OK | X_OK) == 0;
}

}  // namespace

QString PrivateFolder::path() {
  const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
  if (usableRuntimeFolder(runtime)) {
    return QDir::cleanPath(QFile::decodeName(runtime)) + QStringLiteral("/vantry");
  }
  return QDir::cleanPath(QDir::tempPath()) + QStringLiteral("/vantry-") + QString::number(::getuid());
}

std::optional<QString> PrivateFolder::tryEnsure() {
  const QString folder = path();
  if (makePrivateFolder(folder)) return std::nullopt;
  return folder;
}

QString PrivateFolder::ensure() {
  const QString folder = path();
  ensurePrivateFolder(folder);
  return folder;
}

void PrivateFolder::ensureSubfolder(const QString& folder) {
  ensure();
  ensurePrivateFolder(folder);
}

}  // namespace vantry
