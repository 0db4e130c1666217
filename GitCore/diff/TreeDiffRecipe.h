#pragma once

#include "GitCore/git/LibGitHandle.h"

#include <git2.h>

#include <optional>
#include <string>
#include <vector>

namespace vantry {

// What a tree-to-tree diff, or a diff from a tree to the work tree through
// the index, was made of (the trees and the options), so that the same diff
// can be made again on another handle of the same repository, one a worker
// thread owns. The recipe owns copies of every string the options point to.
class TreeDiffRecipe {
 public:
  // None when the options carry callbacks: they belong to the caller's
  // thread and call. An absent tree is the empty tree.
  static std::optional<TreeDiffRecipe> make(const git_diff_options& options, const git_tree* oldTree,
                                            const git_tree* newTree);
  // The same for a diff from `oldTree` to the work tree through the index.
  static std::optional<TreeDiffRecipe> makeToWorkdir(const git_diff_options& options,
                                                     const git_tree* oldTree);

  TreeDiffRecipe(const TreeDiffRecipe& other);
  TreeDiffRecipe& operator=(const TreeDiffRecipe& other);
  TreeDiffRecipe(TreeDiffRecipe&& other) noexcept;
  TreeDiffRecipe& operator=(TreeDiffRecipe&& other) noexcept;
  ~TreeDiffRecipe() = default;

  // The diff on `repository`; null when a tree cannot be read or libgit2
  // fails (logged). Rename detection is not run.
  LibGitHandle<git_diff> makeOn(git_repository* repository) const;
  // The same diff narrowed to exactly `paths` (paths the diff has), which
  // reads only those of the trees, the index and the work tree.
  LibGitHandle<git_diff> makeOn(git_repository* repository, const std::vector<std::string>& paths) const;

 private:
  TreeDiffRecipe() = default;
  // Points the options' strings at this recipe's own copies.
  void pointOptionsAtCopies();
  LibGitHandle<git_diff> makeOn(git_repository* repository, const git_diff_options& options) const;

  git_diff_options m_options{};
  std::optional<git_oid> m_oldTree;
  std::optional<git_oid> m_newTree;
  bool m_toWorkdir = false;  // the new side is the work tree, m_newTree none
  std::vector<std::string> m_pathspec;
  std::vector<char*> m_pathspecPointers;
  std::optional<std::string> m_oldPrefix;
  std::optional<std::string> m_newPrefix;
};

}  // namespace vantry
