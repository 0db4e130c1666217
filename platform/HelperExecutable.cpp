/*
 * Gathers candidate folders in order of preference and answers the first that holds an executable
 * regular file of the asked name.
 */
#include "platform/HelperExecutable.h"

#include "platform/ProgramLayout.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

namespace platform {

std::optional<QString> helperExecutablePath(const QString& name) {
  QStringList folders;
  const QString configured = qEnvironmentVariable("VANTRY_SERVICE_DIR");
  if (!configured.isEmpty()) folders << configured;
  // Resolves the link to the real binary; an empty result leaves just the configured folder to
  // search.
  const QString self = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
  if (!self.isEmpty()) {
    const QString folder = QFileInfo(self).absolutePath();
    folders << folder;
    // The command of an installed tree starts what sits in the
    // application's folder.
    const QString programs = ProgramLayout(folder).programFolder();
    if (programs != folder) folders << programs;
  }
  for (const QString& folder : std::as_const(folders)) {
    const QFileInfo candidate(QDir(folder).filePath(name));
    // isFile keeps out a directory, whose execute bit alone would pass.
    if (candidate.isFile() && candidate.isExecutable()) return candidate.absoluteFilePath();
  }
  return std::nullopt;
}

}  // namespace platform
