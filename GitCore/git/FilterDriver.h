#pragma once

#include <chrono>

namespace vantry {

// git's filter drivers, for everything libgit2 reads from a working tree
// (status, diffs, staging: the driver's clean) or writes to one (checkout,
// blob filtering: its smudge). A path whose `filter` attribute names a
// driver runs filter.<driver>.process (git's long-running protocol, one
// process a driver and repository) or else filter.<driver>.clean or
// .smudge through the shell, with %f as the path quoted for it. A driver
// that fails, or does not finish within the time limit (it is then ended),
// fails the file when filter.<driver>.required is set, with a message
// naming the driver, the path and what went wrong; otherwise the content
// passes unchanged, as git lets it.
class FilterDriver {
 public:
  // Registers the filter with libgit2 unless it is there. libgit2 drops its
  // registry when its last user shuts it down, so that every opening of a
  // repository asks again; cheap once registered.
  static void install();
  // How long one file's filtering may take.
  static std::chrono::milliseconds timeLimit();
  static void setTimeLimit(std::chrono::milliseconds limit);
};

}  // namespace vantry
