/*
 * Converts between folders and repo URLs, passing the paths of both directions through one helper,
 * so that a folder reached by different links gives the same URL.
 */
#include "Keel2Kit/documents/RepoSchemeURL.h"

#include "Keel2Kit/documents/Keel2DocumentController.h"

#include <QFileInfo>

namespace vantry {

namespace {

QString resolvedPath(const QString& path) {
  // canonicalFilePath answers an empty string for a path that does not exist, so such a path is
  // kept as given.
  const QString canonical = QFileInfo(path).canonicalFilePath();
  return canonical.isEmpty() ? path : canonical;
}

}  // namespace

QUrl repoSchemeURL(const QUrl& folder) {
  // With an empty authority, as the file URL had: "repo:///path".
  return QUrl(QStringLiteral("repo://") +
                  QUrl::fromLocalFile(resolvedPath(folder.toLocalFile())).path(QUrl::FullyEncoded),
              QUrl::StrictMode);
}

std::optional<QUrl> repositoryFolderURL(const QUrl& url) {
  if (isRepoSchemeUrl(url)) return QUrl::fromLocalFile(resolvedPath(url.path(QUrl::FullyDecoded)));
  if (url.isLocalFile()) return QUrl::fromLocalFile(resolvedPath(url.toLocalFile()));
  return std::nullopt;
}

}  // namespace vantry
