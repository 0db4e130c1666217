/*
 * Maps a path to a theme icon or its name through the same lookup, with the caller's fallback
 * passed along as a name to use.
 */
#include "GitKit/search/FileIcons.h"

#include "GitKit/document/FileIconImage.h"
#include "platform/ui/appearance/Icons.h"

namespace vantry {

namespace {

QString fallbackName(FileIcons::Fallback fallback) {
  return fallback == FileIcons::Fallback::data ? QStringLiteral("application-octet-stream")
                                               : QStringLiteral("unknown");
}

}  // namespace

QString FileIcons::iconName(const QString& path, Fallback fallback) {
  const QString name =
      platform::ui::Icons::themeIcon(FileIconImage::iconNames(path, {fallbackName(fallback)})).second;
  // When the lookup gives no name, the fallback's own is returned, such as "unknown" for
  // genericItem.
  return name.isEmpty() ? fallbackName(fallback) : name;
}

QIcon FileIcons::icon(const QString& path, Fallback fallback) {
  return platform::ui::Icons::themeIcon(FileIconImage::iconNames(path, {fallbackName(fallback)})).first;
}

}  // namespace vantry
