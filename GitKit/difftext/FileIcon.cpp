/*
 * Picks an icon for a path by falling back from the file itself to its type and then to a generic
 * symbol, and can put a dark halo behind an icon.
 */
#include "GitKit/difftext/FileIcon.h"

#include "platform/ui/appearance/Icons.h"

#include <QFileIconProvider>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QPainter>

#include <cmath>

namespace vantry {

QPixmap withShadow(const QPixmap& image, double opacity) {
  if (image.isNull()) return image;
  QPixmap result(image.size());
  // The ratio is set before painting, so the offsets below count logical pixels: at ratio 2 the
  // halo moves by two device pixels. The result keeps the image's size, so a halo reaching past
  // the edge is cut off.
  result.setDevicePixelRatio(image.devicePixelRatio());
  result.fill(Qt::transparent);
  const QPixmap halo = platform::ui::Icons::tinted(image, QColor(0, 0, 0, int(std::lround(opacity * 255))));
  QPainter painter(&result);
  for (const QPoint offset : {QPoint(-1, 0), QPoint(1, 0), QPoint(0, -1), QPoint(0, 1)})
    painter.drawPixmap(offset, halo);
  painter.drawPixmap(0, 0, image);
  return result;
}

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
  // Matching by extension does not read the file, so this also works for a path where nothing
  // exists.
  const QMimeType type = QMimeDatabase().mimeTypeForFile(path, QMimeDatabase::MatchExtension);
  if (type.isValid() && !type.isDefault()) {
    const QIcon icon = QIcon::fromTheme(type.iconName(), QIcon::fromTheme(type.genericIconName()));
    if (!icon.isNull()) return icon;
  }
  return generic;
}

}  // namespace vantry
