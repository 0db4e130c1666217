#include "GitKit/document/TwoWayDiffCache.h"

#include "GitCore/diff/Diff.h"
#include "GitCore/diff/DiffContext.h"
#include "GitCore/git/GitStrArray.h"
#include "GitCore/git/Repository.h"
#include "GitCore/git/Tree.h"
#include "GitCore/repository/BackgroundTask.h"
#include "Utilities/Logging.h"
#include "platform/DispatchQueue.h"

namespace vantry {

namespace {

// The root tree of a commit or stash side; none for a work-tree side or a
// tree that cannot be read.
std::optional<Tree> rootTree(const Changeset& changeset, const Repository& repository) {
  const std::optional<Commit> commit = changeset.isCommitOrStash() ? changeset.commit() : std::nullopt;
  if (!commit) return std::nullopt;
  try {
    return repository.withLock([&] { return commit->tree(); });
  } catch (const std::exception& error) {
    // The comparison goes on against an empty tree: said here, or the
    // files listed would seem to be the whole story.
    logError(nullptr, "the tree of %{public}@ cannot be read, so it is compared as empty: %{public}@",
             commit->oid().rawValue(), error.what());
    return std::nullopt;
  }
}

// The diff that reads from `first` to `second`. Off the main thread; any
// failure gives none.
std::shared_ptr<Diff> computeTwoWayDiff(const std::shared_ptr<Repository>& repository, const Changeset& first,
                                        const Changeset& second, const QStringList& pathspec) {
  const Diff::FindRenamesAndCopiesOptions renames{false, false, true};
  const std::optional<Tree> firstTree = rootTree(first, *repository);
  const std::optional<Tree> secondTree = rootTree(second, *repository);
  try {
    return withGitStrArray(pathspec, [&](git_strarray& paths) -> std::shared_ptr<Diff> {
      git_diff_options options = Diff::makeOptions();
      if (!pathspec.isEmpty()) options.pathspec = paths;
      if (firstTree && secondTree)
        return Diff::treeToTreeLocked(options, repository, firstTree, secondTree, renames);
      options.flags |= GIT_DIFF_INCLUDE_UNTRACKED;
      if (diffContext(first) == DiffContext::workspace) {
        // The work tree against the second side, reversed: from the first
        // side to the second.
        options.flags |= GIT_DIFF_REVERSE;
        return Diff::workspaceDiffLocked(options, repository, secondTree, renames);
      }
      return Diff::workspaceDiffLocked(options, repository, firstTree, renames);
    });
  } catch (const std::exception& error) {
    logError(nullptr, "the two sides could not be compared, so no file is listed: %{public}@", error.what());
    return nullptr;
  }
}

}  // namespace

void TwoWayDiffCache::diff(const std::shared_ptr<Repository>& repository,
                           const std::optional<Changeset>& first, const std::optional<Changeset>& second,
                           const QStringList& pathspec, Done done) {
  if (m_diff) {
    done(m_diff);
    return;
  }
  const std::uint64_t generation = m_selectionGeneration;
  if (const auto running = m_waiters.find(generation); running != m_waiters.end()) {
    running->second.push_back(std::move(done));
    return;
  }
  if (!repository || !first || !second) {
    done(nullptr);
    return;
  }
  m_waiters[generation].push_back(std::move(done));
  const std::weak_ptr<TwoWayDiffCache> weak = weak_from_this();
  runDetached(platform::CancellationToken(),
              [weak, repository, first = *first, second = *second, pathspec, generation] {
                std::shared_ptr<Diff> diff = computeTwoWayDiff(repository, first, second, pathspec);
                platform::DispatchQueue::main().async([weak, diff = std::move(diff), generation]() mutable {
                  if (const std::shared_ptr<TwoWayDiffCache> self = weak.lock())
                    self->finish(std::move(diff), generation);
                });
              });
}

void TwoWayDiffCache::selectionDidChange() {
  m_diff.reset();
  ++m_selectionGeneration;
}

void TwoWayDiffCache::finish(std::shared_ptr<Diff> diff, std::uint64_t generation) {
  const auto waiting = m_waiters.extract(generation);
  if (generation == m_selectionGeneration) m_diff = diff;
  if (waiting.empty()) return;
  for (const auto& done : waiting.mapped()) done(diff);
}

}  // namespace vantry
