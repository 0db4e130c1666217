/*
 * Walks a git tree and sorts what it meets into paths that can be reached and subtrees whose
 * lookup fails. Each failed subtree becomes a delta at its folder, and the path test later matches
 * against those folders. The walk goes on past a failure, so one bad subtree does not hide its
 * siblings.
 */
#include "GitCore/diff/ReadableTree.h"

#include "GitCore/git/LibGitError.h"
#include "GitCore/git/LibGitHandle.h"
#include "GitCore/git/OID.h"

#include <algorithm>

namespace vantry {

namespace {

// The unreadable delta of the subtree `entry` at `folder`, whose lookup
// failed with `error`.
Delta unreadableSubtree(const std::string& folder, const git_tree_entry* entry, const LibGitError& error) {
  // The same file stands on both sides of the delta, and `isUnreadable` relies on the new side
  // being set.
  File side = File::withPath(QString::fromStdString(folder));
  side.mode = GIT_FILEMODE_TREE;
  side.oid = OID(*git_tree_entry_id(entry));
  const DiffFailure read = DiffFailure::ofTree(side.oid.rawValue(), error);
  return Delta::unreadable(DeltaLite(side, side, DeltaType::unreadable),
                           DiffFailure(read.kind(), read.object(), side.path, read.reason()));
}

}  // namespace

// Depth first with a list of its own, as a tree may nest deeper than a
// thread's stack goes.
ReadableTree ReadableTree::read(git_repository* repository, const git_tree* tree) {
  ReadableTree read;
  struct Pending {
    LibGitHandle<git_tree> owned;  // null for the caller's tree
    const git_tree* tree;
    std::string prefix;
  };
  std::vector<Pending> pending;
  if (tree != nullptr) pending.push_back(Pending{nullptr, tree, std::string()});
  while (!pending.empty()) {
    // Taken off the list before anything is pushed, as a push may move the list's elements. `next`
    // also keeps the tree open while its entries, which belong to it, are in use.
    const Pending next = std::move(pending.back());
    pending.pop_back();
    const size_t count = git_tree_entrycount(next.tree);
    for (size_t i = 0; i < count; ++i) {
      const git_tree_entry* entry = git_tree_entry_byindex(next.tree, i);
      std::string path = next.prefix + git_tree_entry_name(entry);
      if (git_tree_entry_type(entry) != GIT_OBJECT_TREE) {
        read.paths.push_back(std::move(path));
        continue;
      }
      LibGitHandle<git_tree> subtree;
      const int status = git_tree_lookup(out(subtree), repository, git_tree_entry_id(entry));
      if (status != 0) {
        read.unreadableSubtrees.push_back(
            unreadableSubtree(path, entry, LibGitError::fromFailedCall(status)));
        continue;
      }
      // Fetched first: the braces below evaluate from left to right, so `subtree` would already be
      // empty after the move.
      const git_tree* opened = subtree.get();
      pending.push_back(Pending{std::move(subtree), opened, path + '/'});
    }
  }
  return read;
}

bool ReadableTree::isUnreadable(const std::string& path) const {
  return std::any_of(unreadableSubtrees.begin(), unreadableSubtrees.end(), [&](const Delta& subtree) {
    const std::string folder = subtree.newFile->path.toStdString();
    // For the folder "src/lib", "src/lib/a.c" matches, while "src/library.c" fails on the
    // character after the prefix and "src/lib" itself on the length. The length test also keeps
    // the index in range.
    return path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
           path[folder.size()] == '/';
  });
}

}  // namespace vantry
