/*
 * Turns a comparison's title into a file name that fits a byte limit, and tests whether a URL lies
 * in the recent comparisons folder by resolving both paths before comparing them.
 */
#include "app/comparison/RecentComparisons.h"

#include "app/comparison/ShelfEntry.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTextBoundaryFinder>

namespace vantry::app {

namespace {

// A path with its symbolic links resolved as far as it exists.
QString canonical(const QString& path) {
  const QFileInfo info(QDir::cleanPath(path));
  const QString resolved = info.canonicalFilePath();
  if (!resolved.isEmpty()) return resolved;
  if (info.absolutePath() == info.absoluteFilePath()) return info.absoluteFilePath();
  // The missing last part is kept and its parent resolved in turn. If /a links to /b and /b/new is
  // missing, /a/new gives /b/new.
  return QDir(canonical(info.absolutePath())).filePath(info.fileName());
}

}  // namespace

QString RecentComparisons::folder() {
  return QDir(QStandardPaths::writableLocation(QStandardPaths::CacheLocation))
      .filePath(QStringLiteral("Recent Comparisons"));
}

QString RecentComparisons::packageFileName(const QString& title) {
  QString name = title;
  name.replace(QLatin1Char('/'), QStringLiteral("%2F"));
  name.remove(QChar(0));
  // Counted in UTF-8 bytes, not characters: 255 less 7 for the extension leaves 248, and 245 once
  // the ellipsis takes its 3.
  const qsizetype room = kMaximumFileNameBytes - kPackageExtension.toUtf8().size();
  if (name.toUtf8().size() <= room) return name + kPackageExtension;
  const QString ellipsis(QChar(0x2026));
  const qsizetype limit = room - ellipsis.toUtf8().size();
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, name);
  qsizetype end = 0;
  qsizetype bytes = 0;
  for (qsizetype next = finder.toNextBoundary(); next != -1; next = finder.toNextBoundary()) {
    const qsizetype size = name.mid(end, next - end).toUtf8().size();
    // Whole graphemes only: of 200 two-byte letters 122 are kept, 244 bytes, since one more would
    // make 246.
    if (bytes + size > limit) break;
    bytes += size;
    end = next;
  }
  return name.left(end) + ellipsis + kPackageExtension;
}

bool RecentComparisons::contains(const QUrl& url) {
  return url.isLocalFile() && pathIsInside(canonical(url.toLocalFile()), canonical(folder()));
}

}  // namespace vantry::app
