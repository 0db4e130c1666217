/*
 * Builds the Diff of a commit or stash from its trees. checkedCommitDiff sets the libgit2 options
 * and holds the commit's lock, then hands over to firstParentDiff or stashDiff, which reach
 * parents and root trees through parentOf and treeOf. When diffing the trees of a plain commit
 * fails, a second attempt leaves out the subtrees that do not read. A LibGitError that remains is
 * turned into a DiffFailure, which commitDiff in turn logs and answers with null.
 */
#include "GitCore/diff/CommitWrapperDiff.h"

#include "GitCore/diff/Diff.h"
#include "GitCore/diff/DiffFailure.h"
#include "GitCore/diff/ReadableTree.h"
#include "GitCore/git/CommitWrapper.h"
#include "GitCore/git/Index.h"
#include "GitCore/git/LibGitError.h"
#include "GitCore/git/Repository.h"
#include "GitCore/git/Tree.h"
#include "Utilities/Logging.h"

#include <algorithm>
#include <string>
#include <vector>

namespace vantry {

namespace {

// The commit's root tree; none without a commit. A tree that cannot be read
// fails the diff: diffed as empty, every file would read as deleted.
std::optional<Tree> treeOf(const std::optional<Commit>& commit) {
  if (!commit) return std::nullopt;
  try {
    return commit->withLock([&] { return commit->unlockedTree(); });
  } catch (const LibGitError& error) {
    throw DiffFailure::ofTree(commit->treeID().rawValue(), error);
  }
}

// A parent that cannot be read fails the diff, but for the root of a
// shallow clone, whose parents were never fetched: it diffs as a root.
std::optional<Commit> parentOf(const Commit& commit, int index) {
  try {
    return commit.withLock([&] { return commit.unlockedParent(index); });
  } catch (const LibGitError& error) {
    // Asked only once the read has failed, so a shallow commit whose parent can be read is still
    // diffed against it.
    if (commit.repository()->shallowCommits().contains(commit.oid())) return std::nullopt;
    const QList<OID> parents = commit.withLock([&] { return commit.unlockedParentOIDs(); });
    // The id comes from the commit's own list of parents, so the failure can name a parent that
    // does not read. An index past the end of that list gives an empty id.
    const QString id = index < parents.size() ? parents[index].rawValue() : QString();
    throw DiffFailure(DiffFailure::Kind::other, id, QString(), DiffFailure::of(error).reason());
  }
}

// No tree gives a null handle. The pointer stays owned by the tree, so `tree` must outlive its
// use.
git_tree* treeHandle(const std::optional<Tree>& tree) {
  return tree ? tree->libgitObject().object() : nullptr;
}

// The diff of the trees that failed with `error`, made again of the paths
// that read when a subtree of either side does not: those subtrees are
// shown as unreadable, never their files as added or deleted. Rethrows
// `error` when every subtree reads, or when a pathspec narrows the diff.
std::shared_ptr<Diff> diffAroundUnreadableSubtrees(const LibGitError& error, git_diff_options options,
                                                   const std::shared_ptr<Repository>& repository,
                                                   const std::optional<Tree>& oldTree,
                                                   const std::optional<Tree>& newTree,
                                                   std::optional<Diff::FindRenamesAndCopiesOptions> renames) {
  // The second attempt puts its own list of paths in the pathspec, which would overwrite the
  // caller's.
  if (options.pathspec.count != 0) throw error;
  return repository->withLock([&] {
    const ReadableTree oldRead = ReadableTree::read(repository->handle(), treeHandle(oldTree));
    const ReadableTree newRead = ReadableTree::read(repository->handle(), treeHandle(newTree));
    // With every subtree readable the error had another cause, and a second attempt would leave
    // out nothing.
    if (oldRead.unreadableSubtrees.empty() && newRead.unreadableSubtrees.empty()) throw error;
    std::vector<std::string> paths;
    // A path must be readable on both sides. If "src" reads only in the new tree, "src/a.c" is in
    // newRead.paths but is dropped here, as it would otherwise show as added.
    for (const ReadableTree* read : {&oldRead, &newRead}) {
      for (const std::string& path : read->paths)
        if (!oldRead.isUnreadable(path) && !newRead.isUnreadable(path)) paths.push_back(path);
    }
    // A file present in both trees is listed twice, and std::unique removes only neighbours, so
    // the sort has to come first.
    std::sort(paths.begin(), paths.end());
    paths.erase(std::unique(paths.begin(), paths.end()), paths.end());
    // One delta a folder, the new side's where both fail.
    std::vector<Delta> subtrees = newRead.unreadableSubtrees;
    // Folders are matched by newFile->path on both sides, so each subtree delta must carry a
    // newFile, even one from the old tree.
    for (const Delta& old : oldRead.unreadableSubtrees) {
      if (std::none_of(subtrees.begin(), subtrees.end(),
                       [&](const Delta& known) { return known.newFile->path == old.newFile->path; }))
        subtrees.push_back(old);
    }
    std::shared_ptr<Diff> diff;
    // libgit2 takes an empty pathspec as all paths, so an empty list must not reach the other
    // branch: it would diff the whole trees again, unreadable subtrees included.
    if (paths.empty()) {
      // Nothing reads but the unreadable: the diff of no paths.
      diff = Diff::treeToTree(options, repository, std::nullopt, std::nullopt, renames);
    } else {
      // These pointers lead into the strings of `paths`, so both vectors must stay unchanged until
      // treeToTree returns.
      std::vector<char*> pointers;
      pointers.reserve(paths.size());
      for (std::string& path : paths) pointers.push_back(path.data());
      // Makes libgit2 take the paths literally. Without it a file named "a[1].c" would be read as
      // a pattern and match "a1.c" instead.
      options.flags |= GIT_DIFF_DISABLE_PATHSPEC_MATCH;
      options.pathspec = git_strarray{pointers.data(), pointers.size()};
      diff = Diff::treeToTree(options, repository, oldTree, newTree, renames);
    }
    if (diff) diff->setUnreadableSubtrees(std::move(subtrees));
    return diff;
  });
}

std::shared_ptr<Diff> firstParentDiff(const Commit& commit, const git_diff_options& options,
                                      bool findRenames) {
  const auto& repository = commit.repository();
  const int parents = commit.withLock([&] { return commit.unlockedParentCount(); });
  // Without a parent, or with one parentOf gives up for a shallow root, the old tree is none and
  // every file counts as added.
  const std::optional<Tree> oldTree = parents >= 1 ? treeOf(parentOf(commit, 0)) : std::nullopt;
  const std::optional<Tree> newTree = treeOf(commit);
  std::optional<Diff::FindRenamesAndCopiesOptions> renames;
  if (findRenames) renames = Diff::FindRenamesAndCopiesOptions{false, false, true};
  // Only the diffing gets a second attempt. The root trees are read before this block, so a
  // DiffFailure from treeOf or parentOf goes straight to the caller.
  try {
    return Diff::treeToTreeLocked(options, repository, oldTree, newTree, renames);
  } catch (const LibGitError& error) {
    return diffAroundUnreadableSubtrees(error, options, repository, oldTree, newTree, renames);
  }
}

// Reads the parents by position: 0 is the base, 1 the index commit, 2 the untracked files. The
// result is null, with no exception, when there are no parents, the index commit is none or no
// merged index comes back.
std::shared_ptr<Diff> stashDiff(const Commit& stash, const git_diff_options& options) {
  const auto& repository = stash.repository();
  const int parents = stash.withLock([&] { return stash.unlockedParentCount(); });
  if (parents == 0) return nullptr;
  const std::optional<Commit> base = parentOf(stash, 0);
  // Without an index commit there is nothing to merge, so the stash's own tree is compared with
  // the base.
  if (parents == 1) return Diff::treeToTreeLocked(options, repository, treeOf(base), treeOf(stash), {});
  const std::optional<Commit> indexCommit = parentOf(stash, 1);
  if (!indexCommit) return nullptr;
  const std::optional<Tree> baseTree = treeOf(base);
  std::optional<Index> merged;
  try {
    merged = stash.withLock([&] { return stash.unlockedMergeIndex(*indexCommit); });
  } catch (const LibGitError& error) {
    throw DiffFailure::of(error);
  }
  if (!merged) return nullptr;
  auto diff = Diff::treeToIndexLocked(options, repository, baseTree, merged, {});
  if (parents < 3) return diff;
  const std::optional<Tree> untracked = treeOf(parentOf(stash, 2));
  // With no old tree, every file of the third parent comes out as an addition.
  auto untrackedDiff = Diff::treeToTreeLocked(options, repository, std::nullopt, untracked, {});
  // The untracked files go into `diff`, the one returned; `untrackedDiff` is dropped afterwards.
  repository->withLock([&] { mergeDiffs(diff, untrackedDiff); });
  return diff;
}

}  // namespace

std::shared_ptr<Diff> checkedCommitDiff(const CommitWrapper& wrapper, bool showBinary,
                                        const QStringList& pathspecs, bool findRenames) {
  const Commit& commit = wrapper.commit();
  // The helpers take the commit's lock again while it is held here, so it has to be re-entrant.
  return commit.withLock([&]() -> std::shared_ptr<Diff> {
    git_diff_options options = Diff::makeOptions();
    std::uint32_t flags = showBinary ? GIT_DIFF_SHOW_BINARY : 0;
    if (wrapper.isStash())
      flags |= GIT_DIFF_INCLUDE_IGNORED | GIT_DIFF_INCLUDE_UNTRACKED | GIT_DIFF_SHOW_UNTRACKED_CONTENT;
    // Assigned, not or-ed: whatever flags makeOptions set are replaced.
    options.flags = flags;
    return withGitStrArray(pathspecs, [&](git_strarray& array) -> std::shared_ptr<Diff> {
      // Left alone when empty, since diffAroundUnreadableSubtrees tells an unrestricted diff by a
      // pathspec count of 0. The diff is made inside this callback because `options` now points at
      // the strings of `array`.
      if (!pathspecs.isEmpty()) options.pathspec = array;
      try {
        return wrapper.isStash() ? stashDiff(commit, options) : firstParentDiff(commit, options, findRenames);
      } catch (const LibGitError& error) {
        // Catches only what libgit2 reported directly; a DiffFailure thrown by the helpers passes
        // through with its tree or parent id intact.
        throw DiffFailure::of(error);
      }
    });
  });
}

// Null can also come back without a log line, when stashDiff itself answers null.
std::shared_ptr<Diff> commitDiff(const CommitWrapper& wrapper, bool showBinary, const QStringList& pathspecs,
                                 bool findRenames) {
  try {
    return checkedCommitDiff(wrapper, showBinary, pathspecs, findRenames);
  } catch (const DiffFailure& failure) {
    logError(&OSLog::commitPatchGen(), "Failed to create the diff of %{public}@: %{public}@",
             wrapper.commit().oid().rawValue(), failure.description());
    return nullptr;
  }
}

}  // namespace vantry
