#include "GitCore/diff/CommitWrapperDiff.h"

#include "GitCore/diff/Diff.h"
#include "GitCore/diff/DiffFailure.h"
#include "GitCore/git/CommitWrapper.h"
#include "GitCore/git/Index.h"
#include "GitCore/git/LibGitError.h"
#include "GitCore/git/Repository.h"
#include "GitCore/git/Tree.h"
#include "Utilities/Logging.h"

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
    if (commit.repository()->shallowCommits().contains(commit.oid())) return std::nullopt;
    const QList<OID> parents = commit.withLock([&] { return commit.unlockedParentOIDs(); });
    const QString id = index < parents.size() ? parents[index].rawValue() : QString();
    throw DiffFailure(DiffFailure::Kind::other, id, QString(), DiffFailure::of(error).reason());
  }
}

std::shared_ptr<Diff> firstParentDiff(const Commit& commit, const git_diff_options& options,
                                      bool findRenames) {
  const auto& repository = commit.repository();
  const int parents = commit.withLock([&] { return commit.unlockedParentCount(); });
  const std::optional<Tree> oldTree = parents >= 1 ? treeOf(parentOf(commit, 0)) : std::nullopt;
  const std::optional<Tree> newTree = treeOf(commit);
  std::optional<Diff::FindRenamesAndCopiesOptions> renames;
  if (findRenames) renames = Diff::FindRenamesAndCopiesOptions{false, false, true};
  return Diff::treeToTreeLocked(options, repository, oldTree, newTree, renames);
}

std::shared_ptr<Diff> stashDiff(const Commit& stash, const git_diff_options& options) {
  const auto& repository = stash.repository();
  const int parents = stash.withLock([&] { return stash.unlockedParentCount(); });
  if (parents == 0) return nullptr;
  const std::optional<Commit> base = parentOf(stash, 0);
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
  auto untrackedDiff = Diff::treeToTreeLocked(options, repository, std::nullopt, untracked, {});
  repository->withLock([&] { mergeDiffs(diff, untrackedDiff); });
  return diff;
}

}  // namespace

std::shared_ptr<Diff> checkedCommitDiff(const CommitWrapper& wrapper, bool showBinary,
                                        const QStringList& pathspecs, bool findRenames) {
  const Commit& commit = wrapper.commit();
  return commit.withLock([&]() -> std::shared_ptr<Diff> {
    git_diff_options options = Diff::makeOptions();
    std::uint32_t flags = showBinary ? GIT_DIFF_SHOW_BINARY : 0;
    if (wrapper.isStash())
      flags |= GIT_DIFF_INCLUDE_IGNORED | GIT_DIFF_INCLUDE_UNTRACKED | GIT_DIFF_SHOW_UNTRACKED_CONTENT;
    options.flags = flags;
    return withGitStrArray(pathspecs, [&](git_strarray& array) -> std::shared_ptr<Diff> {
      if (!pathspecs.isEmpty()) options.pathspec = array;
      try {
        return wrapper.isStash() ? stashDiff(commit, options) : firstParentDiff(commit, options, findRenames);
      } catch (const LibGitError& error) {
        throw DiffFailure::of(error);
      }
    });
  });
}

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
