#pragma once

namespace vantry {

// The libgit2 global option presets of the diff services. The options are
// process-wide; each preset always sets the same values, so applying it
// again changes nothing.
class LibGit2Bridge {
 public:
  LibGit2Bridge() = delete;

  // For working-copy diffs: commits and tags are not cached.
  static void setupForPatchGenerator();
  // For commit diffs: commits and tags are cached too.
  static void setupForCommitPatchGenerator();
};

}  // namespace vantry
