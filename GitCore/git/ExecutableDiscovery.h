#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace vantry {

// What tells the git and gpg discoveries apart.
struct ExecutableDiscoveryConstants {
  QString preferredPathKey;
  QString preferredPathDefault;
  QStringList fixedCandidates;
  // A key of the user's global git configuration whose value goes first.
  std::optional<QString> configurationKey;
  QString whichName;
  QString versionPrefix;
  // Log formats with the path as their one argument.
  const char* missingPathFormat;
  const char* noVersionFormat;
};

// Finds usable copies of one executable: the configured path, the preferred
// path, the fixed candidates and whatever "/usr/bin/which -a" prints, in that
// order. Each candidate that exists, is not yet listed (`isListed`) and
// answers "--version" is handed to `append` with its version. Runs child
// processes and blocks the calling thread while they run.
void discoverExecutables(const ExecutableDiscoveryConstants& constants,
                         const std::function<bool(const QString& path)>& isListed,
                         const std::function<void(const QString& path, const QString& version)>& append);

// The version in what `--version` printed: the first non-empty line, trimmed
// of spaces and tabs, without `prefix`; none when there is no such line.
std::optional<QString> versionFromOutput(const QString& output, const QString& prefix);

}  // namespace vantry
