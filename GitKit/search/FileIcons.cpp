#include "GitKit/search/FileIcons.h"

#include "platform/ui/appearance/Icons.h"

#include <QFileInfo>
#include <QMimeDatabase>

namespace vantry {

namespace {

QString fallbackName(FileIcons::Fallback fallback) {
  return fallback == FileIcons::Fallback::data ? QStringLiteral("application-octet-stream")
                                               : QStringLiteral("unknown");
}

// The type's own icon, else its family's (text, image, ...).
QString nameOf(const QMimeType& type) {
  if (!platform::ui::Icons::themeIcon(type.iconName()).isNull()) return type.iconName();
  return type.genericIconName();
}

}  // namespace

QString FileIcons::iconName(const QString& path, Fallback fallback) {
  const QMimeDatabase types;
  const QFileInfo file(path);
  if (file.exists()) return nameOf(types.mimeTypeForFile(file));
  // Only the extension speaks for a file that is gone: a name the database
  // does not know gives no type (not the default "octet-stream" it answers).
  const QList<QMimeType> byName = types.mimeTypesForFileName(file.fileName());
  if (byName.isEmpty()) return fallbackName(fallback);
  return nameOf(byName.first());
}

QIcon FileIcons::icon(const QString& path, Fallback fallback) {
  QIcon icon = platform::ui::Icons::themeIcon(iconName(path, fallback));
  if (icon.isNull()) icon = platform::ui::Icons::themeIcon(fallbackName(fallback));
  return icon;
}

}  // namespace vantry
