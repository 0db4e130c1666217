#include "app/comparison/sidebar/ShelfEntryIcon.h"

#include "platform/ui/appearance/Icons.h"

#include <QFileInfo>
#include <QMimeDatabase>

namespace vantry::app {

QIcon shelfEntryIcon(const ShelfEntry& entry) {
  // Asking for a symbol first makes sure the icon theme is in place.
  const QIcon generic = platform::ui::Icons::icon(QStringLiteral("doc.fill"));
  const QMimeDatabase types;
  const std::optional<QUrl> url = entry.url();
  // A file that is there is typed by its content, a missing one by its name.
  const QMimeType type = url ? types.mimeTypeForFile(QFileInfo(url->toLocalFile()))
                             : types.mimeTypeForName(QStringLiteral("text/plain"));
  QIcon icon = QIcon::fromTheme(type.iconName());
  if (icon.isNull()) icon = QIcon::fromTheme(type.genericIconName());
  return icon.isNull() ? generic : icon;
}

}  // namespace vantry::app
