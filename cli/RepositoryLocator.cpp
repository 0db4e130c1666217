/*
 * Makes typed paths absolute and climbs from a path to the git work tree around it.
 * resolvedFilePath and resolvedFolderPath share their first steps and differ in whether a link in
 * the last component is followed; repositoryPath feeds the former into repositoryRoot and throws
 * when the climb finds nothing. No state is kept: the current directory and the file system are
 * read anew on each call.
 */
#include "cli/RepositoryLocator.h"

#include "cli/ToolError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace vantry {

namespace {
// How a linked work tree's or a submodule's ".git" file begins.
const QByteArray kGitdirPrefix = QByteArrayLiteral("gitdir: ");

QString expandTilde(const QString& path) {
  // "~/src" keeps its slash through mid(1) and becomes the home path plus "/src"; "~name" is left
  // as it stands.
  if (path == QLatin1String("~") || path.startsWith(QLatin1String("~/")))
    return QDir::homePath() + path.mid(1);
  return path;
}

QString resolveLinks(const QString& path) {
  // Qt answers an empty canonical path when the target does not exist, and the whole path then
  // stays unresolved, links in its existing folders included.
  const QString canonical = QFileInfo(path).canonicalFilePath();
  return canonical.isEmpty() ? path : canonical;
}
}  // namespace

bool RepositoryLocator::isDirectory(const QString& path) { return QFileInfo(path).isDir(); }

bool RepositoryLocator::isGitRepository(const QString& path) {
  if (!isDirectory(path)) return false;
  const QString git = path + QStringLiteral("/.git");
  if (isDirectory(git)) return true;
  // Only a regular file is opened: a pipe there must not hold the tool.
  QFile link(git);
  return QFileInfo(git).isFile() && link.open(QIODevice::ReadOnly) &&
         link.read(kGitdirPrefix.size()) == kGitdirPrefix;
}

std::optional<QString> RepositoryLocator::repositoryRoot(const QString& path) {
  QString current = QDir::cleanPath(path);
  for (;;) {
    const QString resolved = resolveLinks(current);
    if (resolved.size() < 2) return std::nullopt;
    if (isGitRepository(resolved)) return resolved;
    // The climb follows the unresolved path, so a link's target is tested but its parents are not.
    // "/a" and its parent "/" both count one slash, which ends the loop; so does a relative "a"
    // with its parent ".".
    const QString parent = QFileInfo(current).path();
    if (parent.count(QLatin1Char('/')) >= current.count(QLatin1Char('/')) || parent == current)
      return std::nullopt;
    current = parent;
  }
}

bool RepositoryLocator::exists(const QString& path) { return QFileInfo::exists(resolvedFilePath(path)); }

QString RepositoryLocator::resolvedFilePath(const QString& path) {
  return resolveLinks(QDir::cleanPath(QDir::current().absoluteFilePath(expandTilde(path))));
}

QString RepositoryLocator::resolvedFolderPath(const QString& path) {
  const QFileInfo absolute(QDir::cleanPath(QDir::current().absoluteFilePath(expandTilde(path))));
  const QString folder = resolveLinks(absolute.path());
  // Directly under the root the folder already ends in a slash, and a second one would give
  // "//name".
  return folder == QLatin1String("/") ? folder + absolute.fileName()
                                      : folder + QLatin1Char('/') + absolute.fileName();
}

QString RepositoryLocator::repositoryPath(const std::optional<QString>& repo) {
  const QString resolved = resolvedFilePath(repo.value_or(QStringLiteral(".")));
  const auto root = repositoryRoot(resolved);
  if (!root) throw ToolError::noRepository(resolved);
  return *root;
}

}  // namespace vantry
