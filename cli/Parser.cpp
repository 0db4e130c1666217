/*
 * Finds out what a git difftool command compares by climbing from the tool's parent through the
 * process table and interpreting the words of the first matching git process. The words after
 * "difftool" are taken in stages: options first, then revisions, then paths. The revisions, or
 * their absence, then decide which of the revision fields and the staged, unstaged and merge flags
 * are set. The walk and its result are written to the verbose log.
 */
#include "cli/Parser.h"

#include "cli/ProcessTable.h"
#include "cli/VerboseLog.h"
#include "handoff/PathComponents.h"

#include <QDir>
#include <QFileInfo>

#include <set>

#include <unistd.h>

namespace vantry {

namespace {

QString describe(const std::optional<QString>& value) {
  return value ? QLatin1Char('"') + *value + QLatin1Char('"') : QStringLiteral("nil");
}
QString describe(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }

// "--tool" gives "tool" and "-t" gives "t". A lone "-" gives an empty string, which the option
// loop uses as a stop mark.
QString stripDashes(const QString& word) {
  if (word.startsWith(QLatin1String("--"))) return word.mid(2);
  if (word.startsWith(QLatin1Char('-'))) return word.mid(1);
  return word;
}

// Names the options whose value is the next word. The form `--tool=name` strips to "tool=name", is
// not in the list, and so takes no further word with it.
bool takesValue(const QString& option) {
  static const QStringList kValueOptions = {QStringLiteral("rotate-to"), QStringLiteral("skip-to"),
                                            QStringLiteral("t"),         QStringLiteral("tool"),
                                            QStringLiteral("x"),         QStringLiteral("extcmd")};
  return kValueOptions.contains(option);
}

bool isPathLike(const QString& word) {
  // "..main" is a range with its left end left out, while "../src" is a path. This test must come
  // before the one for a leading dot, which would accept both.
  if (word.startsWith(QLatin1String("..")) && !word.startsWith(QLatin1String("../"))) return false;
  if (word.startsWith(QLatin1Char('/')) || word.startsWith(QLatin1Char('.')) ||
      word.startsWith(QLatin1Char('~'))) {
    return true;
  }
  // A plain word counts as a path only if it exists relative to the current folder; otherwise it
  // is taken for a revision.
  return !word.isEmpty() && QFileInfo::exists(QDir::current().absoluteFilePath(word));
}

// git's own difftool runs a second git (its diff) and a helper script
// between itself and the tool; neither names "difftool" as a word of a git
// command line.
bool isGitDifftool(const QStringList& words) {
  return !words.isEmpty() && QFileInfo(words.first()).fileName() == QLatin1String("git") &&
         words.contains(QStringLiteral("difftool"));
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
  return readParentCommandLine(repository, ProcessTable::system(), ::getppid());
}

std::optional<ParsedCommandLine> Parser::readParentCommandLine(const std::optional<QString>& repository,
                                                               const ProcessTable& processes, pid_t parent) {
  std::optional<ParsedCommandLine> result;
  // A process that ends during the walk may leave its id to a new one; the
  // walk never visits an id twice.
  std::set<pid_t> visited;
  for (std::optional<pid_t> pid = parent; pid && *pid > 0 && visited.insert(*pid).second;
       pid = processes.parent(*pid)) {
    const auto words = processes.commandLine(*pid);
    // A process whose command line can't be read is passed over; the climb goes on with its
    // parent.
    if (!words) continue;
    verboseLog(QStringLiteral("Process ID: ") + QString::number(*pid));
    // One log line per process, whatever its arguments hold: a shell started
    // with a script has newlines in its command line.
    QString shown = words->join(QLatin1Char(' '));
    shown.replace(QLatin1Char('\r'), QStringLiteral("\\r")).replace(QLatin1Char('\n'), QStringLiteral("\\n"));
    verboseLog(QStringLiteral("Command line: ") + shown);
    if (!isGitDifftool(*words)) continue;
    result = parseParentCommandLine(repository, int32_t(*pid), *words);
    break;
  }
  verboseLog(QStringLiteral("Result of parsing: ") +
             (result ? result->description() : QStringLiteral("nil")));
  return result;
}

std::optional<ParsedCommandLine> Parser::parseParentCommandLine(const std::optional<QString>& repository,
                                                                int32_t pid, const QStringList& words) {
  const qsizetype difftool = words.indexOf(QStringLiteral("difftool"));
  if (difftool < 0) return std::nullopt;
  QStringList args = words.mid(difftool + 1);
  // Everything from "--" on is dropped, so `difftool main -- src` leaves only `main` to interpret.
  const qsizetype separator = args.indexOf(QStringLiteral("--"));
  if (separator >= 0) args = args.mid(0, separator);

  ParsedCommandLine result;
  result.pid = pid;
  bool staged = false;
  bool noIndex = false;
  bool pathMode = false;
  while (!args.isEmpty() && args.first().startsWith(QLatin1Char('-'))) {
    const QString option = stripDashes(args.first());
    // With "--" already cut off, only a lone "-" gets here. It stays in `args` and becomes the
    // first path.
    if (option.isEmpty()) {
      pathMode = true;
      break;
    }
    // The option goes first, so that the next word is its value when it takes one: `-t name HEAD`
    // leaves `HEAD`.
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
    // The first word that looks like a path ends the revisions for good: `main ./a b` gives the
    // revision main and the paths ./a and b, whether b exists or not.
    if (!pathMode && isPathLike(word)) pathMode = true;
    (pathMode ? paths : revisions).append(word);
  }
  if (!paths.isEmpty()) result.pathA = paths[0];
  if (paths.size() > 1) result.pathB = paths[1];

  // With --cached or --staged only the first revision counts, HEAD if there is none. `unstaged`
  // stays false, and ranges are not split.
  if (staged) {
    result.revspecA =
        !revisions.isEmpty() && !revisions.first().isEmpty() ? revisions.first() : QStringLiteral("HEAD");
    result.staged = true;
    return result;
  }
  if (revisions.isEmpty()) {
    // Two paths of which at least one lies outside the repository are a plain comparison of files,
    // so neither flag is set. A bare `difftool` inside a repository sets both.
    const bool outsidePair =
        paths.size() == 2 && repository && (!isPath(paths[0], *repository) || !isPath(paths[1], *repository));
    if (repository && !noIndex && !outsidePair) result.unstaged = result.staged = true;
    return result;
  }
  QStringList parts = revisions;
  // Three dots must be tested first, because they contain two: split at "..", `main...topic` would
  // give "main" and ".topic".
  if (revisions.size() == 1 && revisions.first().contains(QLatin1String("..."))) {
    parts = revisions.first().split(QStringLiteral("..."));
    result.useMergeBase = true;
  } else if (revisions.size() == 1 && revisions.first().contains(QLatin1String(".."))) {
    parts = revisions.first().split(QStringLiteral(".."));
  }
  // One revision, as in `difftool main`, sets revspecA and `staged` and leaves revspecB empty.
  if (parts.size() == 1) {
    result.revspecA = orHead(parts[0]);
    result.staged = true;
  } else if (parts.size() == 2) {
    // A range end left out stands for HEAD: `main..` compares main with HEAD, and `..topic`
    // compares HEAD with topic.
    result.revspecA = orHead(parts[0]);
    result.revspecB = orHead(parts[1]);
  } else {
    // Three or more revisions count as a merge, of which only the first is kept.
    result.revspecA = parts[0];
    result.isMerge = true;
  }
  return result;
}

// Relative paths are resolved against the current folder, and "." and ".." are removed by text
// alone, without following links. `directory` is not made absolute, so callers must pass it that
// way.
bool Parser::isPath(const QString& path, const QString& directory) {
  return isPathInside(QDir::cleanPath(QDir::current().absoluteFilePath(path)), QDir::cleanPath(directory));
}

}  // namespace vantry
