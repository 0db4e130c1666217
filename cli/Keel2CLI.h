#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <string>
#include <vector>

namespace vantry {

// The tool's command tree: `open` (the default), `compare`, `merge`, `diff`
// and the hidden entries `_mergetool` and `_difftool` that git runs.
class Keel2CLI {
 public:
  enum class Command { open, compare, merge, diff, mergetool, difftool };

  // One parsed command line.
  struct Invocation {
    Command command = Command::open;
    std::optional<QString> repo;      // open, diff
    QStringList files;                // compare
    QString file;                     // merge
    QString revspecA;                 // diff
    std::optional<QString> revspecB;  // diff
    QStringList paths;                // diff
    bool separated = false;           // diff: the paths followed "--"
    std::optional<QString> base;      // _mergetool, _difftool
    QString local, remote, merged;    // _mergetool, _difftool
  };

  // Either an invocation to run, or what to print and the status to end
  // with (help and version output, usage errors).
  struct ParseResult {
    std::optional<Invocation> invocation;
    int exitCode = 0;
    std::string output;
    std::string errorOutput;
  };

  static constexpr int kUsageErrorStatus = 64;

  // `arguments` without the program name.
  static ParseResult parse(const std::vector<std::string>& arguments);

  // Runs the invocation; answers the exit status. Failures are thrown.
  static int run(const Invocation& invocation);
};

}  // namespace vantry
