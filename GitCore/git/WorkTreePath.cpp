#include "GitCore/git/WorkTreePath.h"

#include "GitCore/git/Repository.h"

#include <QDir>
#include <QFileInfo>

namespace vantry {

std::optional<QString> workTreeLocation(const Repository& repository, const QString& path) {
  if (path.isEmpty() || path.startsWith(QLatin1Char('/'))) return std::nullopt;
  const QStringList components = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
  if (components.isEmpty()) return std::nullopt;
  for (const QString& component : components) {
    if (component == QLatin1String("..") || component == QLatin1String(".") ||
        component.compare(QLatin1String(".git"), Qt::CaseInsensitive) == 0) {
      return std::nullopt;
    }
  }
  const QString root = QDir(repository.url().toLocalFile()).canonicalPath();
  if (root.isEmpty()) return std::nullopt;
  // The deepest folder on the way that exists must resolve inside the tree;
  // folders below it do not exist yet and are made inside it.
  QString folder = root;
  for (qsizetype i = 0; i + 1 < components.size(); ++i) {
    const QString next = folder + QLatin1Char('/') + components[i];
    const QFileInfo info(next);
    if (!info.exists() && !info.isSymLink()) break;
    const QString resolved = info.canonicalFilePath();
    if (resolved.isEmpty() || !(resolved == root || resolved.startsWith(root + QLatin1Char('/')))) {
      return std::nullopt;
    }
    folder = resolved;
  }
  return root + QLatin1Char('/') + components.join(QLatin1Char('/'));
}

}  // namespace vantry
