#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

#include <sys/types.h>

namespace vantry {

class ProcessTable;

// What the git difftool command that runs the tool compared.
struct ParsedCommandLine {
  // The git difftool process: the same for every tool run of one command.
  int32_t pid = 0;
  std::optional<QString> revspecA;
  std::optional<QString> revspecB;
  bool useMergeBase = false;
  std::optional<QString> pathA;
  std::optional<QString> pathB;
  bool unstaged = false;
  bool staged = false;
  bool isMerge = false;

  QString description() const;
  bool operator==(const ParsedCommandLine& other) const = default;
};

// Reads the command line of the git difftool command that runs the tool
// the way git reads a difftool command line.
class Parser {
 public:
  // Walks up from the tool's parent to the nearest git process whose
  // arguments name "difftool": the git command, wherever it was started
  // from (a terminal, a script, another program). Its exact arguments come from
  // /proc, so nothing is split or expanded and nothing is run.
  static std::optional<ParsedCommandLine> readParentCommandLine(const std::optional<QString>& repository);
  // The same walk from `parent` over `processes`.
  static std::optional<ParsedCommandLine> readParentCommandLine(const std::optional<QString>& repository,
                                                                const ProcessTable& processes, pid_t parent);

  static std::optional<ParsedCommandLine> parseParentCommandLine(const std::optional<QString>& repository,
                                                                 int32_t pid, const QStringList& words);

  // Whether `path`, made absolute and standardised, lies inside `directory`
  // (compared by path components).
  static bool isPath(const QString& path, const QString& directory);
};

}  // namespace vantry
