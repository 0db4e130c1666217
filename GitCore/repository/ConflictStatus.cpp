/*
 * Reads the unresolved conflicts of a repository's index and keeps that state current.
 * ConflictStatus turns the controller's states into a throttled stream of index changes, and
 * createState answers an input by calling ConflictStatusState::read. That copies the conflict
 * entries under the repository lock, classifies them one by one through record, and last resolves
 * the commits of the two sides from the repository state. Only a weak reference to the controller
 * is held, so each entry point copes with its absence.
 */
#include "GitCore/repository/ConflictStatus.h"

#include "GitCore/git/Index.h"
#include "GitCore/git/LibGitError.h"
#include "GitCore/git/ReferenceCommit.h"
#include "GitCore/git/Repository.h"
#include "GitCore/repository/RepositoryAttributes.h"
#include "GitCore/repository/RepositoryController.h"
#include "GitCore/repository/RepositoryStatus.h"
#include "Utilities/Concurrency.h"
#include "platform/CancellationToken.h"

#include <vector>

namespace vantry {

namespace {

// The references that name our and their side in each repository state.
std::pair<const char*, const char*> sideReferences(RepositoryState state) {
  // The first name is our side, the second theirs. During a cherry-pick, for example, HEAD is ours
  // and CHERRY_PICK_HEAD theirs; a null name leaves that side without a commit.
  switch (state) {
    case RepositoryState::normal:
      return {"HEAD", nullptr};
    case RepositoryState::merge:
      return {"ORIG_HEAD", "MERGE_HEAD"};
    case RepositoryState::revert:
    case RepositoryState::revertSequence:
      return {"HEAD", "REVERT_HEAD"};
    case RepositoryState::cherryPick:
    case RepositoryState::cherryPickSequence:
      return {"HEAD", "CHERRY_PICK_HEAD"};
    case RepositoryState::bisect:
      return {"ORIG_HEAD", "HEAD"};
    case RepositoryState::rebase:
    case RepositoryState::rebaseInteractive:
    case RepositoryState::rebaseMerge:
      return {"HEAD", "ORIG_HEAD"};
    case RepositoryState::applyMailbox:
    case RepositoryState::applyMailboxOrRebase:
      return {"ORIG_HEAD", "HEAD"};
  }
  // Reached only by a value outside the listed states; it is treated like the normal state.
  return {"HEAD", nullptr};
}

// None for a side without a reference.
std::optional<Commit> commitOfSide(const Repository& repository, const char* name) {
  if (!name) return std::nullopt;
  return commitOfReference(repository, QString::fromLatin1(name));
}

}  // namespace

// A missing side becomes an empty path, and which paths are empty selects the case below.
void ConflictStatusState::record(const std::optional<IndexEntry>& ancestor,
                                 const std::optional<IndexEntry>& ours,
                                 const std::optional<IndexEntry>& theirs, const Repository& repository) {
  const QString ancestorPath = ancestor ? ancestor->path() : QString();
  const QString ourPath = ours ? ours->path() : QString();
  const QString theirPath = theirs ? theirs->path() : QString();
  // The sides usually share one path, which the set keeps once. conflictCount counts entries
  // instead, so the two numbers can differ when a rename gives the sides different paths.
  for (const QString* path : {&ancestorPath, &ourPath, &theirPath})
    if (!path->isEmpty()) conflictedPaths.insert(*path);
  ++conflictCount;

  bool mergeable = true;
  if (ancestorPath.isEmpty() && ourPath.isEmpty() && theirPath.isEmpty()) {
    return;
  } else if (ancestorPath.isEmpty()) {
    ourStatusForPath.insert(ourPath, IndexEntryStatus::added);
    theirStatusForPath.insert(theirPath, IndexEntryStatus::added);
    mergeable = !isBinary(repository, ourPath) && !isBinary(repository, theirPath);
  } else if (theirPath.isEmpty()) {
    ourStatusForPath.insert(ancestorPath, IndexEntryStatus::updated);
    theirStatusForPath.insert(ancestorPath, IndexEntryStatus::removed);
    mergeable = false;
  } else if (ourPath.isEmpty()) {
    ourStatusForPath.insert(ancestorPath, IndexEntryStatus::removed);
    theirStatusForPath.insert(ancestorPath, IndexEntryStatus::updated);
    mergeable = false;
  } else {
    ourStatusForPath.insert(ancestorPath, IndexEntryStatus::updated);
    theirStatusForPath.insert(ancestorPath, IndexEntryStatus::updated);
    mergeable = !isBinary(repository, ancestorPath);
  }
  // Every path of the entry is marked, so isMergeableConflict gives the same answer for whichever
  // of them is asked.
  if (!mergeable)
    for (const QString* path : {&ancestorPath, &ourPath, &theirPath})
      if (!path->isEmpty()) nonMergeablePaths.insert(*path);
}

std::optional<ConflictStatusState> ConflictStatusState::read(const Repository& repository,
                                                             const std::function<bool()>& stop) {
  ConflictStatusState state;
  // Taken before the index is opened. Taken later, it could claim to cover a change that the read
  // had missed.
  state.readAt = std::chrono::steady_clock::now();
  const std::optional<Index> index = repository.withLock([&] { return repository.openIndex(); });
  if (!index) return state;
  // An index that cannot be re-read is taken as it was opened.
  tryLibGit([&] { repository.withLock([&] { index->unlockedRead(false); }); });
  // With no conflicts the commits of both sides stay unset, whatever state the repository is in.
  if (!repository.withLock([&] { return index->unlockedHasConflicts(); })) return state;
  // The entries are copied under the lock and checked after it: the binary
  // test reads attribute files and working files for each one, and holding
  // the repository that long stalls every other reader, the main thread
  // among them.
  std::vector<ConflictEntries> conflicts;
  index->forEachConflict([&](const ConflictEntries& entries) { conflicts.push_back(entries); });
  for (const ConflictEntries& entries : conflicts) {
    // Asked before each entry, since the attribute and file checks in record are the slow part. A
    // stop discards the partial state, so callers never see half a list.
    if (stop && stop()) return std::nullopt;
    state.record(entries.ancestor, entries.ours, entries.theirs, repository);
  }
  const RepositoryState repositoryState = repository.withLock([&] { return repository.unlockedState(); });
  const auto [ours, theirs] = sideReferences(repositoryState);
  state.ourCommit = commitOfSide(repository, ours);
  state.theirCommit = commitOfSide(repository, theirs);
  return state;
}

// Dereferencing is sound because only a `stop` that answers true yields none, and the empty
// function passed here is never called.
ConflictStatusState ConflictStatusState::read(const Repository& repository) { return *read(repository, {}); }

std::shared_ptr<ConflictStatus> ConflictStatus::make(
    const std::shared_ptr<RepositoryController>& repositoryController,
    std::shared_ptr<RepositoryStatus> repositoryStatus) {
  auto tracker = std::make_shared<ConflictStatus>(repositoryController, std::move(repositoryStatus));
  // Started on the finished object: calls made from a base class constructor would not reach the
  // overrides below.
  tracker->start();
  return tracker;
}

ConflictStatus::ConflictStatus(const std::shared_ptr<RepositoryController>& repositoryController,
                               std::shared_ptr<RepositoryStatus> repositoryStatus)
    : StateTracker(ConflictStatusState()),
      m_repositoryController(repositoryController),
      m_repositoryStatus(std::move(repositoryStatus)) {}

std::optional<RepositoryControllerState> ConflictStatus::currentInputState() const {
  const std::shared_ptr<RepositoryController> controller = repositoryController();
  if (!controller || !controller->status()) return std::nullopt;
  return controller->status()->state();
}

platform::Publisher<RepositoryControllerState> ConflictStatus::createStatePublisher() {
  // Duplicates are dropped after throttling, so each state is compared with the last one let
  // through. Only the index checksum counts: checksums A, A, B pass as A, B, even if the two A
  // states differ elsewhere.
  return publishers::removeDuplicates(
      publishers::throttle(m_repositoryStatus->statePublisher(), kThrottle),
      [](const RepositoryControllerState& a, const RepositoryControllerState& b) {
        return a.indexChecksum == b.indexChecksum;
      });
}

// Hands out a shared pointer to the repository, which lets a computation finish even if the
// controller goes away meanwhile.
std::shared_ptr<Repository> ConflictStatus::mainThreadContext() const {
  const std::shared_ptr<RepositoryController> controller = repositoryController();
  return controller ? controller->repository() : nullptr;
}

// The input only triggers the work; its values are not used, as the index is read afresh.
std::optional<ConflictStatusState> ConflictStatus::createState(
    const RepositoryControllerState&, const std::shared_ptr<Repository>& repository) {
  if (!repository) return std::nullopt;
  // A superseded computation stops early: its result would be dropped.
  return ConflictStatusState::read(*repository,
                                   [] { return platform::CancellationToken::isCurrentCancelled(); });
}

}  // namespace vantry
