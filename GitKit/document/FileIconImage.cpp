/*
 * Picks a theme icon for a file by finding its MIME type and turning that into a list of icon
 * names to try in order. The file system is consulted only for paths inside the repository; other
 * paths go by file name alone.
 */
#include "GitKit/document/FileIconImage.h"

#include "platform/ui/appearance/Icons.h"

#include <QDir>
#include <QFileInfo>
#include <QMimeDatabase>

namespace vantry {

namespace {

bool isInside(const QString& root, const QString& path) {
  const QString base = QDir::cleanPath(root);
  // The added slash keeps siblings out: with root /a/repo, the path /a/repo2/x is outside.
  return path == base || path.startsWith(base + QLatin1Char('/'));
}

}  // namespace

const QStringList& FileIconImage::documentFallback() {
  static const QStringList names{QStringLiteral("application-octet-stream"),
                                 QStringLiteral("text-x-generic")};
  return names;
}

QMimeType FileIconImage::typeByName(const QString& fileName) {
  // The database answers its default type for a name it does not know;
  // such a name names no type.
  return QMimeDatabase().mimeTypesForFileName(fileName).value(0);
}

QMimeType FileIconImage::type(const QString& path) {
  const QFileInfo file(path);
  if (file.exists()) return QMimeDatabase().mimeTypeForFile(file);
  return typeByName(file.fileName());
}

QStringList FileIconImage::iconNames(const QMimeType& type, const QStringList& fallback) {
  if (!type.isValid()) return fallback;
  return QStringList{type.iconName(), type.genericIconName()} + fallback;
}

QIcon FileIconImage::icon(const QString& repositoryRoot, const QString& relativePath) {
  // Cleaning resolves ".." before the check below: root /a/repo with ../x becomes /a/x, which
  // counts as outside.
  const QString path = QDir::cleanPath(repositoryRoot + QLatin1Char('/') + relativePath);
  const QMimeType fileType =
      isInside(repositoryRoot, path) ? type(path) : typeByName(QFileInfo(relativePath).fileName());
  return platform::ui::Icons::themeIcon(iconNames(fileType, documentFallback())).first;
}

}  // namespace vantry
