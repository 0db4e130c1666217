/*
 * Joins a name and an extension into the path of an existing regular file directly inside one
 * folder, or answers nothing; main() derives that folder from where the running executable lies.
 */
#include "app/shell/ApplicationResources.h"

#include "platform/ProgramLayout.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace vantry::app {

ApplicationResources ApplicationResources::main() {
  return ApplicationResources(
      platform::ProgramLayout(QCoreApplication::applicationDirPath()).documentsFolder());
}

std::optional<QString> ApplicationResources::path(const QString& name, const QString& extension) const {
  const QString file = name + QLatin1Char('.') + extension;
  // The joined name is tested, so a separator in the extension is refused too.
  if (name.isEmpty() || file.contains(QLatin1Char('/'))) return std::nullopt;
  const QString path = QDir(m_folder).filePath(file);
  if (!QFileInfo(path).isFile()) return std::nullopt;
  return path;
}

}  // namespace vantry::app
