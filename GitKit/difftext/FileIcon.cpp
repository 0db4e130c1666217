#include "GitKit/difftext/FileIcon.h"

#include "platform/ui/appearance/Icons.h"

#include <QFileIconProvider>
#include <QFileInfo>
#include <QMimeDatabase>

namespace vantry {

QIcon genericDataIcon() { return platform::ui::Icons::icon(QStringLiteral("doc.fill")); }

QIcon fileIcon(const QString& path) {
  // Looking a symbol up first sets up the icon theme that the desktop's
  // type icons come from.
  const QIcon generic = genericDataIcon();
  const QFileInfo info(path);
  if (info.exists()) {
    if (info.isDir()) return platform::ui::Icons::icon(QStringLiteral("folder"));
    const QIcon icon = QFileIconProvider().icon(info);
    if (!icon.isNull()) return icon;
  }
  const QMimeType type = QMimeDatabase().mimeTypeForFile(path, QMimeDatabase::MatchExtension);
  if (type.isValid() && !type.isDefault()) {
    const QIcon icon = QIcon::fromTheme(type.iconName(), QIcon::fromTheme(type.genericIconName()));
    if (!icon.isNull()) return icon;
  }
  return generic;
}

}  // namespace vantry
