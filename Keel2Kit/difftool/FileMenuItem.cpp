#include "Keel2Kit/difftool/FileMenuItem.h"

#include "platform/ui/appearance/Icons.h"

#include <QFileInfo>
#include <QHash>
#include <QMimeDatabase>

namespace vantry {

using platform::ui::SystemColor;

namespace {

// Icons by extension: the type database and the icon theme are asked once
// per extension, as a popup of many files is rebuilt whenever the list
// changes.
QIcon iconForExtension(const QString& extension) {
  static QHash<QString, QIcon> cache;
  if (const auto found = cache.constFind(extension); found != cache.constEnd()) return *found;
  // Also makes sure the icon theme is set up where no desktop names one.
  const QIcon generic = platform::ui::Icons::icon(QStringLiteral("doc.fill"));
  const QMimeType type = extension.isEmpty()
                             ? QMimeDatabase().mimeTypeForName(QStringLiteral("application/octet-stream"))
                             : QMimeDatabase().mimeTypeForFile(QStringLiteral("file.") + extension,
                                                               QMimeDatabase::MatchExtension);
  QIcon icon = QIcon::fromTheme(type.iconName(), QIcon::fromTheme(type.genericIconName(), generic));
  // One picture of the menu's size, whatever sizes the theme offers.
  QIcon sized(icon.pixmap(FileMenuItem::kIconSize));
  cache.insert(extension, sized);
  return sized;
}

}  // namespace

FileMenuItem::FileMenuItem(const QString& path, const QString& relativePath, DeltaType deltaType)
    : m_path(path), m_relativePath(relativePath), m_deltaType(deltaType) {
  QStringList components = relativePath.split(QLatin1Char('/'), Qt::SkipEmptyParts);
  if (!components.isEmpty()) m_fileName = components.takeLast();
  if (!components.isEmpty()) m_folderPart = components.join(QLatin1Char('/')) + QLatin1Char('/');
}

std::vector<FileMenuItem::Run> FileMenuItem::titleRuns() const {
  std::vector<Run> runs;
  if (!m_folderPart.isEmpty()) runs.push_back({m_folderPart, SystemColor::secondaryLabel});
  if (!m_fileName.isEmpty()) runs.push_back({m_fileName, SystemColor::label});
  return runs;
}

QIcon FileMenuItem::icon() const { return iconForExtension(QFileInfo(m_path).suffix()); }

}  // namespace vantry
