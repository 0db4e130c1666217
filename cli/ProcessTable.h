#pragma once

#include <QStringList>

#include <optional>

#include <sys/types.h>

namespace vantry {

// The facts about running processes that the tool reads: a process's exact
// arguments and its parent. The system's answers come from /proc; a test
// hands the parser a table of its own.
class ProcessTable {
 public:
  virtual ~ProcessTable() = default;

  // The arguments of process `pid`, as it got them; absent when it has none
  // or is gone.
  virtual std::optional<QStringList> commandLine(pid_t pid) const = 0;
  // The parent of process `pid`; absent when it is gone.
  virtual std::optional<pid_t> parent(pid_t pid) const = 0;

  // The running system's table. Lives as long as the process.
  static const ProcessTable& system();
};

}  // namespace vantry
