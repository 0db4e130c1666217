/*
 * Collects candidate paths for one executable, asks each for its version and passes on those that
 * answer. discoverExecutables builds the list and walks it in order; the two helpers that run
 * child processes turn an exception into an empty answer, so one bad candidate does not end the
 * search. Nothing found is kept here: the list belongs to the caller, reached through isListed and
 * append.
 */
#include "GitCore/git/ExecutableDiscovery.h"

#include "GitCore/git/Config.h"
#include "GitCore/git/Process.h"
#include "Utilities/Logging.h"
#include "platform/UserDefaults.h"

#include <QDir>
#include <QFileInfo>

namespace vantry {

namespace {

QString trimmedOfSpacesAndTabs(const QString& text) {
  qsizetype start = 0;
  qsizetype end = text.size();
  auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
  while (start < end && blank(text[start])) ++start;
  while (end > start && blank(text[end - 1])) --end;
  return text.mid(start, end - start);
}

QStringList whichCandidates(const QString& name) {
  Process which;
  which.executablePath = QStringLiteral("/usr/bin/which");
  which.arguments = {QStringLiteral("-a"), name};
  which.currentDirectoryPath = QDir::homePath();
  try {
    const QString output = which.runCapturingOutput(false, false, true);
    // The output ends in a newline, which would otherwise yield an empty last candidate.
    return output.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  } catch (const std::exception& error) {
    // "which" fails when it finds nothing; the other candidates remain.
    logDebug(nullptr, "which found no %{public}@: %{public}@", name, error.what());
    return {};
  }
}

std::optional<QString> versionOf(const QString& path, const QString& prefix) {
  Process probe;
  probe.executablePath = path;
  probe.arguments = {QStringLiteral("--version")};
  try {
    return versionFromOutput(probe.runCapturingOutput(false, false, true), prefix);
  } catch (const std::exception& error) {
    // The caller logs the candidate it skips; the reason is only for debugging.
    logDebug(nullptr, "%{public}@ --version failed: %{public}@", path, error.what());
    return std::nullopt;
  }
}

}  // namespace

std::optional<QString> versionFromOutput(const QString& output, const QString& prefix) {
  for (const QString& line : output.split(QLatin1Char('\n'))) {
    if (line.isEmpty()) continue;
    QString version = trimmedOfSpacesAndTabs(line);
    if (version.startsWith(prefix)) version.remove(0, prefix.size());
    // Trimmed again because removing the prefix can expose a blank: with the prefix "git version",
    // the line "git version 2.40.0" leaves " 2.40.0" and then "2.40.0".
    return trimmedOfSpacesAndTabs(version);
  }
  return std::nullopt;
}

void discoverExecutables(const ExecutableDiscoveryConstants& constants,
                         const std::function<bool(const QString& path)>& isListed,
                         const std::function<void(const QString& path, const QString& version)>& append) {
  platform::UserDefaults& defaults = platform::UserDefaults::standard();
  defaults.registerDefaults({{constants.preferredPathKey, constants.preferredPathDefault}});

  QStringList candidates = constants.fixedCandidates;
  // Prepending runs from lower to higher priority: fixed path A, preferred P and configured C end
  // up as C, P, A. An unset preference becomes an empty string, which the loop below skips.
  candidates.prepend(defaults.stringValue(constants.preferredPathKey).value_or(QString()));
  if (constants.configurationKey) {
    if (const std::shared_ptr<Config> global = Config::global()) {
      if (const std::optional<QString> configured = global->string(*constants.configurationKey)) {
        candidates.prepend(*configured);
      }
    }
  }
  candidates << whichCandidates(constants.whichName);

  for (const QString& path : std::as_const(candidates)) {
    // Asked anew on each turn rather than once up front, so a path that is both a fixed candidate
    // and in the output of "which" is skipped the second time, provided append has listed it by
    // then.
    if (path.isEmpty() || isListed(path)) continue;
    if (!QFileInfo::exists(path)) {
      logError(nullptr, constants.missingPathFormat, path);
      continue;
    }
    const std::optional<QString> version = versionOf(path, constants.versionPrefix);
    if (!version) {
      logError(nullptr, constants.noVersionFormat, path);
      continue;
    }
    append(path, *version);
  }
}

}  // namespace vantry
