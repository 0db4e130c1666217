#include "GitKit/document/FileIconImage.h"

#include "platform/ui/appearance/Icons.h"

#include <QDir>
#include <QFileInfo>
#include <QMimeDatabase>

namespace vantry {

namespace {

bool isInside(const QString& root, const QString& path) {
  const QString base = QDir::cleanPath(root);
  return path == base || path.startsWith(base + QLatin1Char('/'));
}

}  // namespace

QIcon FileIconImage::icon(const QString& repositoryRoot, const QString& relativePath) {
  // Looking up a symbol first puts the icon theme in place.
  (void)platform::ui::Icons::icon(QStringLiteral("folder"));
  const QMimeDatabase database;
  const QString path = QDir::cleanPath(repositoryRoot + QLatin1Char('/') + relativePath);
  QMimeType type;
  if (isInside(repositoryRoot, path) && QFileInfo::exists(path))
    type = database.mimeTypeForFile(path);
  else
    type = database.mimeTypeForFile(QFileInfo(relativePath).fileName(), QMimeDatabase::MatchExtension);
  const QIcon generic = QIcon::fromTheme(QStringLiteral("text-x-generic"));
  return QIcon::fromTheme(type.iconName(), QIcon::fromTheme(type.genericIconName(), generic));
}

}  // namespace vantry
