#include "cli/Parser.h"

#include "cli/VerboseLog.h"
#include "handoff/PathComponents.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <unistd.h>

namespace vantry {

namespace {

QString describe(const std::optional<QString>& value) {
  return value ? QLatin1Char('"') + *value + QLatin1Char('"') : QStringLiteral("nil");
}
QString describe(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }

QString stripDashes(const QString& word) {
  if (word.startsWith(QLatin1String("--"))) return word.mid(2);
  if (word.startsWith(QLatin1Char('-'))) return word.mid(1);
  return word;
}

bool takesValue(const QString& option) {
  static const QStringList kValueOptions = {QStringLiteral("rotate-to"), QStringLiteral("skip-to"),
                                            QStringLiteral("t"),         QStringLiteral("tool"),
                                            QStringLiteral("x"),         QStringLiteral("extcmd")};
  return kValueOptions.contains(option);
}

bool isPathLike(const QString& word) {
  if (word.startsWith(QLatin1String("..")) && !word.startsWith(QLatin1String("../"))) return false;
  if (word.startsWith(QLatin1Char('/')) || word.startsWith(QLatin1Char('.')) ||
      word.startsWith(QLatin1Char('~'))) {
    return true;
  }
  return !word.isEmpty() && QFileInfo::exists(QDir::current().absoluteFilePath(word));
}

QString orHead(const QString& part) { return part.isEmpty() ? QStringLiteral("HEAD") : part; }

}  // namespace

QString ParsedCommandLine::description() const {
  return QStringLiteral("ParsedCommandLine(pid: ") + QString::number(pid) + QStringLiteral(", revspecA: ") +
         describe(revspecA) + QStringLiteral(", revspecB: ") + describe(revspecB) +
         QStringLiteral(", useMergeBase: ") + describe(useMergeBase) + QStringLiteral(", pathA: ") +
         describe(pathA) + QStringLiteral(", pathB: ") + describe(pathB) + QStringLiteral(", unstaged: ") +
         describe(unstaged) + QStringLiteral(", staged: ") + describe(staged) +
         QStringLiteral(", isMerge: ") + describe(isMerge) + QLatin1Char(')');
}

std::optional<ParsedCommandLine> Parser::readParentCommandLine(const std::optional<QString>& repository) {
  const pid_t group = ::getpgrp();
  verboseLog(QStringLiteral("Group ID: ") + QString::number(group));
  const auto words = commandLineOfProcess(group);
  if (!words) return std::nullopt;
  verboseLog(QStringLiteral("Command line: ") + words->join(QLatin1Char(' ')));
  const auto result = parseParentCommandLine(repository, int32_t(group), *words);
  verboseLog(QStringLiteral("Result of parsing: ") +
             (result ? result->description() : QStringLiteral("nil")));
  return result;
}

std::optional<QStringList> Parser::commandLineOfProcess(pid_t pid) {
  QFile file(QStringLiteral("/proc/%1/cmdline").arg(pid));
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  QByteArray bytes = file.readAll();
  if (bytes.isEmpty()) return std::nullopt;
  if (bytes.endsWith('\0')) bytes.chop(1);
  QStringList words;
  for (const QByteArray& word : bytes.split('\0')) words.append(QFile::decodeName(word));
  return words;
}

std::optional<ParsedCommandLine> Parser::parseParentCommandLine(const std::optional<QString>& repository,
                                                                int32_t pid, const QStringList& words) {
  const qsizetype difftool = words.indexOf(QStringLiteral("difftool"));
  if (difftool < 0) return std::nullopt;
  QStringList args = words.mid(difftool + 1);
  const qsizetype separator = args.indexOf(QStringLiteral("--"));
  if (separator >= 0) args = args.mid(0, separator);

  ParsedCommandLine result;
  result.pid = pid;
  bool staged = false;
  bool noIndex = false;
  bool pathMode = false;
  while (!args.isEmpty() && args.first().startsWith(QLatin1Char('-'))) {
    const QString option = stripDashes(args.first());
    if (option.isEmpty()) {
      pathMode = true;
      break;
    }
    args.removeFirst();
    if (option == QLatin1String("merge-base"))
      result.useMergeBase = true;
    else if (option == QLatin1String("cached") || option == QLatin1String("staged"))
      staged = true;
    else if (option == QLatin1String("no-index"))
      noIndex = true;
    else if (takesValue(option) && !args.isEmpty())
      args.removeFirst();
  }

  QStringList revisions;
  QStringList paths;
  for (const QString& word : args) {
    if (!pathMode && isPathLike(word)) pathMode = true;
    (pathMode ? paths : revisions).append(word);
  }
  if (!paths.isEmpty()) result.pathA = paths[0];
  if (paths.size() > 1) result.pathB = paths[1];

  if (staged) {
    result.revspecA =
        !revisions.isEmpty() && !revisions.first().isEmpty() ? revisions.first() : QStringLiteral("HEAD");
    result.staged = true;
    return result;
  }
  if (revisions.isEmpty()) {
    const bool outsidePair =
        paths.size() == 2 && repository && (!isPath(paths[0], *repository) || !isPath(paths[1], *repository));
    if (repository && !noIndex && !outsidePair) result.unstaged = result.staged = true;
    return result;
  }
  QStringList parts = revisions;
  if (revisions.size() == 1 && revisions.first().contains(QLatin1String("..."))) {
    parts = revisions.first().split(QStringLiteral("..."));
    result.useMergeBase = true;
  } else if (revisions.size() == 1 && revisions.first().contains(QLatin1String(".."))) {
    parts = revisions.first().split(QStringLiteral(".."));
  }
  if (parts.size() == 1) {
    result.revspecA = orHead(parts[0]);
    result.staged = true;
  } else if (parts.size() == 2) {
    result.revspecA = orHead(parts[0]);
    result.revspecB = orHead(parts[1]);
  } else {
    result.revspecA = parts[0];
    result.isMerge = true;
  }
  return result;
}

bool Parser::isPath(const QString& path, const QString& directory) {
  return isPathInside(QDir::cleanPath(QDir::current().absoluteFilePath(path)), QDir::cleanPath(directory));
}

}  // namespace vantry
