#pragma once

#include "GitCore/diff/Delta.h"

#include <git2.h>

#include <string>
#include <vector>

namespace vantry {

// What of a tree can be read: the paths of its files (and submodules) that
// lie in trees that read, and a delta for each subtree that does not, at
// the subtree's folder, of the unreadable kind and carrying the failure
// that names it. A diff that meets such a subtree cannot compare the paths
// under it: it is made of the paths that read instead, and shows the
// subtrees as such, never their files as added or deleted.
struct ReadableTree {
  std::vector<std::string> paths;
  std::vector<Delta> unreadableSubtrees;

  // `tree`, read whole on `repository` (every subtree looked up): for a
  // diff that failed, to find why. The caller holds the repository lock.
  static ReadableTree read(git_repository* repository, const git_tree* tree);

  // Whether `path` lies in one of the unreadable subtrees.
  bool isUnreadable(const std::string& path) const;
};

}  // namespace vantry
