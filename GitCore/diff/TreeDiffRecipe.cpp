/*
 * Remembers how a tree diff was made so that it can be made again later. `make` copies the
 * options, the tree ids and every string the options point to; `makeOn` looks the trees up by id
 * and runs the diff, against the work tree or a second tree. The options hold raw pointers into
 * the recipe's own strings, so each copy, move or assignment has to end by setting those pointers
 * anew.
 */
#include "GitCore/diff/TreeDiffRecipe.h"

#include "GitCore/git/LibGitError.h"

namespace vantry {

namespace {

// Only the id is kept, so the recipe does not depend on the caller's tree staying open.
std::optional<git_oid> treeId(const git_tree* tree) {
  if (tree == nullptr) return std::nullopt;
  return *git_tree_id(tree);
}

std::optional<std::string> copyOf(const char* text) {
  if (text == nullptr) return std::nullopt;
  return std::string(text);
}

// The tree `id` of `repository`, or the empty tree for none; false when it
// cannot be read (logged).
bool lookUp(git_repository* repository, const std::optional<git_oid>& id, LibGitHandle<git_tree>& tree) {
  // `tree` stays null here, and libgit2 takes a null tree as an empty one.
  if (!id) return true;
  const int status = git_tree_lookup(out(tree), repository, &*id);
  return LibGitError::succeeded(status);
}

}  // namespace

std::optional<TreeDiffRecipe> TreeDiffRecipe::make(const git_diff_options& options, const git_tree* oldTree,
                                                   const git_tree* newTree) {
  // A callback and its payload belong to the caller and cannot be copied like the strings, so such
  // options give no recipe.
  if (options.notify_cb != nullptr || options.progress_cb != nullptr) return std::nullopt;
  TreeDiffRecipe recipe;
  recipe.m_options = options;
  recipe.m_oldTree = treeId(oldTree);
  recipe.m_newTree = treeId(newTree);
  for (size_t i = 0; i < options.pathspec.count; ++i)
    recipe.m_pathspec.emplace_back(options.pathspec.strings[i]);
  recipe.m_oldPrefix = copyOf(options.old_prefix);
  recipe.m_newPrefix = copyOf(options.new_prefix);
  // Until this runs, the copied options still point at the caller's strings.
  recipe.pointOptionsAtCopies();
  return recipe;
}

std::optional<TreeDiffRecipe> TreeDiffRecipe::makeToWorkdir(const git_diff_options& options,
                                                            const git_tree* oldTree) {
  std::optional<TreeDiffRecipe> recipe = make(options, oldTree, nullptr);
  if (recipe) recipe->m_toWorkdir = true;
  return recipe;
}

// `m_pathspecPointers` is left out on purpose: the addresses in it belong to `other`, and the call
// in the body builds a new list.
TreeDiffRecipe::TreeDiffRecipe(const TreeDiffRecipe& other)
    : m_options(other.m_options),
      m_oldTree(other.m_oldTree),
      m_newTree(other.m_newTree),
      m_toWorkdir(other.m_toWorkdir),
      m_pathspec(other.m_pathspec),
      m_oldPrefix(other.m_oldPrefix),
      m_newPrefix(other.m_newPrefix) {
  pointOptionsAtCopies();
}

TreeDiffRecipe& TreeDiffRecipe::operator=(const TreeDiffRecipe& other) {
  if (this == &other) return *this;
  m_options = other.m_options;
  m_oldTree = other.m_oldTree;
  m_newTree = other.m_newTree;
  m_toWorkdir = other.m_toWorkdir;
  m_pathspec = other.m_pathspec;
  m_oldPrefix = other.m_oldPrefix;
  m_newPrefix = other.m_newPrefix;
  pointOptionsAtCopies();
  return *this;
}

// Moving is no shortcut past the pointers: a short string keeps its characters inside the object,
// so its address changes with the move. The source's options are not reset, so it must be assigned
// anew before it is used again.
TreeDiffRecipe::TreeDiffRecipe(TreeDiffRecipe&& other) noexcept
    : m_options(other.m_options),
      m_oldTree(other.m_oldTree),
      m_newTree(other.m_newTree),
      m_toWorkdir(other.m_toWorkdir),
      m_pathspec(std::move(other.m_pathspec)),
      m_oldPrefix(std::move(other.m_oldPrefix)),
      m_newPrefix(std::move(other.m_newPrefix)) {
  pointOptionsAtCopies();
}

TreeDiffRecipe& TreeDiffRecipe::operator=(TreeDiffRecipe&& other) noexcept {
  m_options = other.m_options;
  m_oldTree = other.m_oldTree;
  m_newTree = other.m_newTree;
  m_toWorkdir = other.m_toWorkdir;
  m_pathspec = std::move(other.m_pathspec);
  m_oldPrefix = std::move(other.m_oldPrefix);
  m_newPrefix = std::move(other.m_newPrefix);
  pointOptionsAtCopies();
  return *this;
}

// Must run after any change to `m_pathspec` or the prefixes, as either can move the characters.
// The array's address is read only after the loop, since growing it may relocate it. A missing
// prefix stays null, which leaves libgit2 its defaults, "a" and "b".
void TreeDiffRecipe::pointOptionsAtCopies() {
  m_pathspecPointers.clear();
  for (std::string& path : m_pathspec) m_pathspecPointers.push_back(path.data());
  m_options.pathspec.strings = m_pathspecPointers.empty() ? nullptr : m_pathspecPointers.data();
  m_options.pathspec.count = m_pathspecPointers.size();
  m_options.old_prefix = m_oldPrefix ? m_oldPrefix->c_str() : nullptr;
  m_options.new_prefix = m_newPrefix ? m_newPrefix->c_str() : nullptr;
}

LibGitHandle<git_diff> TreeDiffRecipe::makeOn(git_repository* repository) const {
  return makeOn(repository, m_options);
}

LibGitHandle<git_diff> TreeDiffRecipe::makeOn(git_repository* repository,
                                              const std::vector<std::string>& paths) const {
  std::vector<char*> pointers;
  pointers.reserve(paths.size());
  // `git_strarray` wants non-const pointers, though libgit2 only reads a pathspec. They borrow
  // from `paths`, which must stay unchanged until the diff is made.
  for (const std::string& path : paths) pointers.push_back(const_cast<char*>(path.c_str()));
  git_diff_options options = m_options;
  // Taken as they stand: a path is no pattern, and the iterators skip what
  // lies outside the list rather than read and drop it.
  options.flags |= GIT_DIFF_DISABLE_PATHSPEC_MATCH;
  // Replaces the recipe's own pathspec rather than narrowing it. An empty `paths` gives a count of
  // zero, which libgit2 takes as no limit.
  options.pathspec.strings = pointers.data();
  options.pathspec.count = pointers.size();
  return makeOn(repository, options);
}

LibGitHandle<git_diff> TreeDiffRecipe::makeOn(git_repository* repository,
                                              const git_diff_options& options) const {
  LibGitHandle<git_tree> oldTree, newTree;
  // A tree that was absent when the recipe was made passes as empty; one that had an id but no
  // longer reads ends the call with null.
  if (!lookUp(repository, m_oldTree, oldTree) || !lookUp(repository, m_newTree, newTree)) return nullptr;
  LibGitHandle<git_diff> diff;
  const int status =
      m_toWorkdir ? git_diff_tree_to_workdir_with_index(out(diff), repository, oldTree.get(), &options)
                  : git_diff_tree_to_tree(out(diff), repository, oldTree.get(), newTree.get(), &options);
  if (!LibGitError::succeeded(status)) diff.reset();
  return diff;
}

}  // namespace vantry
