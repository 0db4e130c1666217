/*
 * Turns a path from the index into a results row, and the row into a token. The path is checked
 * before it is joined to the repository's root, and a refused one gives null. Icon, title and
 * subtitle are worked out once; each request makes a new token.
 */
#include "GitKit/search/FileSearchMenuItem.h"

#include "GitKit/search/FileAttachment.h"
#include "GitKit/search/FileIcons.h"
#include "platform/ui/Localized.h"

#include <QDir>

#include <algorithm>

namespace vantry {

namespace {

// Splitting keeps empty parts, so "src//a.c" and "src/" are refused too, while a name such as
// "a..b" passes.
bool staysInside(const QString& relativePath) {
  if (relativePath.isEmpty() || relativePath.startsWith(QLatin1Char('/'))) return false;
  const QStringList components = relativePath.split(QLatin1Char('/'));
  return std::none_of(components.begin(), components.end(), [](const QString& component) {
    return component.isEmpty() || component == QLatin1String(".") || component == QLatin1String("..");
  });
}

// "src/app/main.c" has its last slash at 7 and gives "src/app"; "main.c" has none (-1) and gets no
// subtitle.
std::optional<QString> folderSubtitle(const QString& relativePath) {
  const qsizetype slash = relativePath.lastIndexOf(QLatin1Char('/'));
  if (slash <= 0) return std::nullopt;
  // Translators: appended to file names in search results ("main.c in
  // src/app") and drawn lighter than the name; a single dash or no prefix
  // at all reads better than a preposition longer than about two letters.
  return platform::ui::L("search.file.subtitle", "in %1").arg(relativePath.left(slash)).trimmed();
}

}  // namespace

std::shared_ptr<const FileSearchMenuItem> FileSearchMenuItem::make(const QString& relativePath,
                                                                   const QUrl& repositoryURL) {
  if (!repositoryURL.isLocalFile() || !staysInside(relativePath)) return nullptr;
  // Cleaning drops the trailing slash of "/repo/", so the join below gives "/repo/a.c".
  const QString root = QDir::cleanPath(repositoryURL.toLocalFile());
  if (!QDir::isAbsolutePath(root)) return nullptr;
  const QUrl fullURL = QUrl::fromLocalFile(root + QLatin1Char('/') + relativePath);
  return std::shared_ptr<const FileSearchMenuItem>(new FileSearchMenuItem(relativePath, fullURL));
}

// Members are initialised in declaration order, so the last three must stay declared after the
// path and URL they read.
FileSearchMenuItem::FileSearchMenuItem(QString relativePath, QUrl fullURL)
    : m_relativePath(std::move(relativePath)),
      m_fullURL(std::move(fullURL)),
      m_image(FileIcons::icon(m_fullURL.toLocalFile(), FileIcons::Fallback::data)),
      m_title(m_relativePath.section(QLatin1Char('/'), -1)),
      m_subtitle(folderSubtitle(m_relativePath)) {}

std::shared_ptr<const Attachment> FileSearchMenuItem::attachment() const {
  return FileAttachment::make(m_fullURL, m_relativePath);
}

}  // namespace vantry
