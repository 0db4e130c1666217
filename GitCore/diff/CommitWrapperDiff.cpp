#include "GitCore/diff/CommitWrapperDiff.h"

#include "GitCore/diff/Diff.h"
#include "GitCore/git/CommitWrapper.h"
#include "GitCore/git/Index.h"
#include "GitCore/git/LibGitError.h"
#include "GitCore/git/Repository.h"
#include "GitCore/git/Tree.h"
#include "Utilities/Logging.h"

namespace vantry {

namespace {

std::optional<Tree> treeOrEmpty(const std::optional<Commit>& commit) {
  if (!commit) return std::nullopt;
  try {
    return commit->withLock([&] { return commit->unlockedTree(); });
  } catch (const LibGitError&) {
    return std::nullopt;
  }
}

std::optional<Commit> parentOrNone(const Commit& commit, int index) {
  try {
    return commit.withLock([&] { return commit.unlockedParent(index); });
  } catch (const LibGitError&) {
    return std::nullopt;
  }
}

std::shared_ptr<Diff> firstParentDiff(const Commit& commit, const git_diff_options& options,
                                      bool findRenames) {
  const auto& repository = commit.repository();
  const int parents = commit.withLock([&] { return commit.unlockedParentCount(); });
  const std::optional<Tree> oldTree = parents >= 1 ? treeOrEmpty(parentOrNone(commit, 0)) : std::nullopt;
  const std::optional<Tree> newTree = treeOrEmpty(commit);
  std::optional<Diff::FindRenamesAndCopiesOptions> renames;
  if (findRenames) renames = Diff::FindRenamesAndCopiesOptions{false, false, true};
  return Diff::treeToTreeLocked(options, repository, oldTree, newTree, renames);
}

std::shared_ptr<Diff> stashDiff(const Commit& stash, const git_diff_options& options) {
  const auto& repository = stash.repository();
  const int parents = stash.withLock([&] { return stash.unlockedParentCount(); });
  if (parents == 0) return nullptr;
  const std::optional<Commit> base = parentOrNone(stash, 0);
  if (parents == 1)
    return Diff::treeToTreeLocked(options, repository, treeOrEmpty(base), treeOrEmpty(stash), {});
  const std::optional<Commit> indexCommit = parentOrNone(stash, 1);
  if (!indexCommit) return nullptr;
  std::optional<Index> merged;
  try {
    merged = stash.withLock([&] { return stash.unlockedMergeIndex(*indexCommit); });
  } catch (const LibGitError&) {
    return nullptr;
  }
  if (!merged) return nullptr;
  try {
    auto diff = Diff::treeToIndexLocked(options, repository, treeOrEmpty(base), merged, {});
    if (parents < 3) return diff;
    const std::optional<Tree> untracked = treeOrEmpty(parentOrNone(stash, 2));
    auto untrackedDiff = Diff::treeToTreeLocked(options, repository, std::nullopt, untracked, {});
    repository->withLock([&] { mergeDiffs(diff, untrackedDiff); });
    return diff;
  } catch (const std::exception& error) {
    logError(&OSLog::commitPatchGen(), "Failed to create diffs for stash %{public}@",
             QString::fromUtf8(error.what()));
    return nullptr;
  }
}

}  // namespace

std::shared_ptr<Diff> commitDiff(const CommitWrapper& wrapper, bool showBinary, const QStringList& pathspecs,
                                 bool findRenames) {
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
      } catch (const LibGitError&) {
        return nullptr;
      }
    });
  });
}

}  // namespace vantry
