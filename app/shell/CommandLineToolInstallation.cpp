#include "app/shell/CommandLineToolInstallation.h"

#include "platform/UserDefaults.h"
#include "platform/ui/Localized.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

namespace vantry::app {

using platform::ui::L;

namespace {

QString canonical(const QString& path) { return QFileInfo(path).canonicalFilePath(); }

// Whether `path` is `folder` or lies inside it, by whole path components.
bool isWithin(const QString& path, const QString& folder) {
  return path == folder ||
         path.startsWith(folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/'));
}

QString errnoText() { return QString::fromLocal8Bit(std::strerror(errno)); }

}  // namespace

CommandLineToolInstallation::CommandLineToolInstallation(platform::UserDefaults& defaults, QString toolPath,
                                                         QString applicationPath)
    : m_defaults(defaults),
      m_toolPath(std::move(toolPath)),
      m_desktop(applicationPath.isEmpty() ? QCoreApplication::applicationFilePath()
                                          : std::move(applicationPath)) {}

QString CommandLineToolInstallation::bundledToolPath() {
  return QCoreApplication::applicationDirPath() + QLatin1Char('/') + kLinkName;
}

QString CommandLineToolInstallation::folder() const {
  QString folder = m_defaults.stringValue(kFolderKey).value_or(QString());
  if (folder.isEmpty()) folder = QStringLiteral("~/.local/bin");
  if (folder == QLatin1String("~") || folder.startsWith(QLatin1String("~/")))
    folder = QDir::homePath() + folder.mid(1);
  return QDir::cleanPath(folder);
}

QString CommandLineToolInstallation::linkPath() const { return folder() + QLatin1Char('/') + kLinkName; }

CommandLineToolInstallation::Status CommandLineToolInstallation::status() const {
  const QString link = linkPath();
  struct stat info {};
  if (::lstat(QFile::encodeName(link).constData(), &info) != 0) return Status::absent;
  if (!S_ISLNK(info.st_mode)) return Status::foreignFile;
  const QString tool = canonical(m_toolPath);
  if (!tool.isEmpty() && canonical(link) == tool) return Status::installed;
  // One step of the link is enough to tell a tool's link from another's.
  return QFileInfo(QFile::symLinkTarget(link)).fileName() == kLinkName ? Status::otherBuild
                                                                       : Status::foreignFile;
}

void CommandLineToolInstallation::checkFolderIsTheUsers(const QString& folder) {
  // Resolve what exists of the folder, so that a link out of the home
  // folder does not count as inside it.
  QString existing = folder;
  while (!QFileInfo::exists(existing) && QFileInfo(existing).path() != existing)
    existing = QFileInfo(existing).path();
  const QString resolved = canonical(existing) + folder.mid(existing.size());
  const QString home = canonical(QDir::homePath());
  if (home.isEmpty() || home == QLatin1String("/") || !isWithin(resolved, home)) {
    throw CommandLineToolError(L("command-line-tool.error.folder",
                                 "The command line tool is installed only into a folder inside your home "
                                 "folder, not into %1.")
                                   .arg(folder));
  }
}

void CommandLineToolInstallation::install(bool replaceForeignFile) {
  // Refused before anything is written, so that a refusal leaves no link
  // without its entry.
  m_desktop.check();
  installLink(replaceForeignFile);
  m_desktop.install();
}

void CommandLineToolInstallation::installLink(bool replaceForeignFile) {
  const QString target = canonical(m_toolPath);
  if (target.isEmpty()) {
    throw CommandLineToolError(
        L("command-line-tool.error.missing-tool", "This copy of Vantry has no command line tool at %1.")
            .arg(m_toolPath));
  }
  const QString folder = this->folder();
  checkFolderIsTheUsers(folder);
  const Status current = status();
  if (current == Status::installed) return;
  const QString link = linkPath();
  if (current == Status::foreignFile) {
    const QFileInfo existing(link);
    if (!replaceForeignFile || (existing.isDir() && !existing.isSymLink())) {
      throw CommandLineToolError(
          L("command-line-tool.error.occupied", "%1 already exists and is not Vantry's command line tool.")
              .arg(link));
    }
  }
  if (!QDir().mkpath(folder)) {
    throw CommandLineToolError(
        L("command-line-tool.error.create-folder", "The folder %1 could not be made.").arg(folder));
  }
  // Made under a fresh name and renamed over the old entry, so that the
  // name never points nowhere and a failure leaves the old entry as it was.
  const QString temporary =
      folder + QStringLiteral("/.vantry-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
  if (::symlink(QFile::encodeName(target).constData(), QFile::encodeName(temporary).constData()) != 0) {
    throw CommandLineToolError(
        L("command-line-tool.error.link", "The link %1 could not be made: %2").arg(link, errnoText()));
  }
  if (::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(link).constData()) != 0) {
    const QString reason = errnoText();
    ::unlink(QFile::encodeName(temporary).constData());
    throw CommandLineToolError(
        L("command-line-tool.error.link", "The link %1 could not be made: %2").arg(link, reason));
  }
}

}  // namespace vantry::app
