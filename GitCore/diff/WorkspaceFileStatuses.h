#pragma once

#include "GitCore/diff/FileStatus.h"

#include <vector>

namespace vantry {

class Repository;

// Every status of a working copy, in the order it was listed.
struct WorkspaceFileStatuses {
  std::vector<FileStatus> statuses;

  // Key "statuses".
  void encode(Encoder& encoder) const;
  static WorkspaceFileStatuses decode(Decoder& decoder);

  friend bool operator==(const WorkspaceFileStatuses&, const WorkspaceFileStatuses&) = default;
};

// The status of every changed path of the repository's working copy, in
// libgit2's order: one status pass over the whole work tree (untracked files
// not asked for, no rename detection) that also refreshes the index's cached
// file data as git's status does (unlockedRefreshIndexStatData). Ignored files only when asked. Submodules
// only when asked, after the rest in path order, each from its own status
// (Submodule::unlockedStatus) rather than libgit2's, so that their objects
// go through the checked reader too. A skip-worktree entry is never changed
// in the work tree, as in git, even when its file is missing. Runs under the
// repository lock; throws LibGitError (a submodule's damaged object
// included), and IndexFormError for an index in a form libgit2 does not
// read.
std::vector<FileStatus> workspaceFileStatuses(const Repository& repository, bool includeIgnoredFiles,
                                              bool includeSubmodules);

}  // namespace vantry
