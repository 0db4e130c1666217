/*
 * Joins paths and tests prefixes as plain, case-sensitive text; "." and ".." are not resolved.
 */
#include "Utilities/PathText.h"

namespace vantry {

std::optional<QString> pathRelativeTo(const QString& path, const QString& base) {
  if (!path.startsWith(base)) return std::nullopt;
  const QString prefix = base.endsWith(QLatin1Char('/')) ? base : base + QLatin1Char('/');
  // With base "/a/b", "/a/b/c" gives "c", while "/a/b" and "/a/bc" come back whole.
  if (!path.startsWith(prefix)) return path;
  return path.mid(prefix.size());
}

QString addSubpath(const QString& path, const QString& subpath) {
  // For "/" the head is empty, so "/" and "a" join to "/a".
  const QStringView head = path.endsWith(QLatin1Char('/')) ? QStringView(path).chopped(1) : QStringView(path);
  const QStringView tail =
      subpath.startsWith(QLatin1Char('/')) ? QStringView(subpath).sliced(1) : QStringView(subpath);
  QString joined;
  joined.reserve(head.size() + 1 + tail.size());
  joined.append(head).append(QLatin1Char('/')).append(tail);
  return joined;
}

bool hasAncestorPath(const QUrl& url, const QUrl& other) {
  // Kept encoded, a "%2F" inside a name is not taken for a separator; scheme and host are not
  // compared.
  const QString ancestor = url.path(QUrl::FullyEncoded);
  const QString descendant = other.path(QUrl::FullyEncoded);
  if (descendant == ancestor) return true;
  const QString prefix = ancestor.endsWith(QLatin1Char('/')) ? ancestor : ancestor + QLatin1Char('/');
  return descendant.startsWith(prefix);
}

}  // namespace vantry
