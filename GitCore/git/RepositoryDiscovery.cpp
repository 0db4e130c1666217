/*
 * Climbs from a file URL to the nearest folder holding ".git" and expresses the item's path
 * relative to it. repositoryRelativePath joins the two steps. The climb counts path components to
 * know when to stop, while pathRelativeTo leaves the boundary test to cutBase, fed with plain or
 * link-resolved paths.
 */
#include "GitCore/git/RepositoryDiscovery.h"
#include "platform/FileUrl.h"

#include <QDir>
#include <QFileInfo>

namespace vantry {

namespace {

QString cleanPath(const QUrl& url) { return QDir::cleanPath(url.toLocalFile()); }

// The path with symbolic links resolved in the part that exists; the rest
// is kept as written.
QString resolvedPath(const QString& path) {
  // Moves trailing components into `rest` until what remains exists. With /link pointing to /data
  // and no new.txt there, /link/new.txt becomes /data/new.txt.
  QString existing = path;
  QString rest;
  while (!existing.isEmpty()) {
    const QString canonical = QFileInfo(existing).canonicalFilePath();
    if (!canonical.isEmpty()) return rest.isEmpty() ? canonical : QDir::cleanPath(canonical + rest);
    const qsizetype slash = existing.lastIndexOf(QLatin1Char('/'));
    if (slash < 0) break;
    rest.prepend(existing.mid(slash));
    existing.truncate(slash);
  }
  return path;
}

// `path` with `base` cut from its front and one leading "/" removed, when
// `path` is `base` or lies below it.
std::optional<QString> cutBase(const QString& path, const QString& base) {
  if (!path.startsWith(base)) return std::nullopt;
  const QString rest = path.mid(base.size());
  // A base ending in "/" already stops at a boundary: base "/" and path "/etc" leave "etc", which
  // is accepted.
  if (!rest.isEmpty() && !rest.startsWith(QLatin1Char('/')) && !base.endsWith(QLatin1Char('/'))) {
    return std::nullopt;
  }
  return droppingPrefix(rest, {QStringLiteral("/")});
}

int componentCount(const QString& path) {
  if (path == QLatin1String("/")) return 1;
  // The leading "/" counts as one, so "/work" gives 2 and the climb, which needs at least 2, stops
  // before the root.
  return int(path.split(QLatin1Char('/'), Qt::SkipEmptyParts).size()) +
         (path.startsWith(QLatin1Char('/')) ? 1 : 0);
}

}  // namespace

bool isDirectory(const QUrl& url) { return url.isLocalFile() && QFileInfo(url.toLocalFile()).isDir(); }

bool containsGitDirectory(const QUrl& url) {
  return isDirectory(url) && QFileInfo::exists(cleanPath(url) + QStringLiteral("/.git"));
}

std::optional<QUrl> enclosingRepositoryURL(const QUrl& url) {
  if (!url.isLocalFile()) return std::nullopt;
  QUrl level = url;
  QString path = cleanPath(url);
  while (componentCount(path) >= 2) {
    if (containsGitDirectory(platform::fileUrl(path))) return level;
    const QString parent = QFileInfo(path).path();
    if (componentCount(parent) >= componentCount(path)) break;
    path = parent;
    level = platform::fileUrl(path);
  }
  return std::nullopt;
}

QString pathRelativeTo(const QUrl& url, const QUrl& base) {
  const QString path = cleanPath(url);
  const QString basePath = cleanPath(base);
  if (!QFileInfo::exists(path)) {
    if (std::optional<QString> relative = cutBase(path, basePath)) return *relative;
  }
  if (std::optional<QString> relative = cutBase(resolvedPath(path), resolvedPath(basePath))) return *relative;
  // Catches a link inside `base` whose target lies elsewhere: /work/repo/link pointing to
  // /etc/hosts gives "link" here.
  if (std::optional<QString> relative = cutBase(path, basePath)) return *relative;
  return path;
}

QString repositoryRelativePath(const QUrl& url) {
  const std::optional<QUrl> repository = enclosingRepositoryURL(url);
  // The repository folder itself also gives the empty text.
  return repository ? pathRelativeTo(url, *repository) : QString();
}

QString droppingPrefix(const QString& text, const QStringList& prefixes) {
  // List longer prefixes first: "refs/" ahead of "refs/heads/" turns "refs/heads/main" into
  // "heads/main".
  for (const QString& prefix : prefixes) {
    if (text.startsWith(prefix)) return text.mid(prefix.size());
  }
  return text;
}

}  // namespace vantry
