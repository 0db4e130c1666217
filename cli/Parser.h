#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

#include <sys/types.h>

namespace vantry {

// What the git difftool command that runs the tool compared.
struct ParsedCommandLine {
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

// Reads the command line of the tool's process-group leader (the git
// command the user started) the way git reads a difftool command line.
class Parser {
 public:
  // The leader's exact arguments come from /proc, so nothing is split or
  // expanded and nothing is run.
  static std::optional<ParsedCommandLine> readParentCommandLine(const std::optional<QString>& repository);

  // The arguments of process `pid`; absent when it has none or is gone.
  static std::optional<QStringList> commandLineOfProcess(pid_t pid);

  static std::optional<ParsedCommandLine> parseParentCommandLine(const std::optional<QString>& repository,
                                                                 int32_t pid, const QStringList& words);

  // Whether `path`, made absolute and standardised, lies inside `directory`
  // (compared by path components).
  static bool isPath(const QString& path, const QString& directory);
};

}  // namespace vantry
