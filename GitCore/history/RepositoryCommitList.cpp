/*
 * Tells whether HEAD's reflog or the remote state has moved between two loads, and republishes the
 * count of the rows currently followed. A load calls recordRepositoryState, which compares the
 * status's state with the values stored last. While the status has built no state, the walk takes
 * the reading through readRepositoryState instead, and adoptWalkState stores it afterwards.
 * m_awaitsWalkState links the two ends: a later load that finds a built state clears it, and a
 * reading that arrives after that is dropped.
 */
#include "GitCore/history/RepositoryCommitList.h"

#include "GitCore/git/LibGitError.h"
#include "GitCore/git/Repository.h"
#include "GitCore/repository/RepositoryController.h"
#include "GitCore/repository/RepositoryControllerState.h"
#include "GitCore/repository/RepositoryStatus.h"

#include <utility>

namespace vantry {

RepositoryCommitList::RepositoryCommitList(std::shared_ptr<RepositoryController> repositoryController,
                                           std::shared_ptr<RevWalk> revWalk,
                                           std::weak_ptr<CommitListNotifier> commitListNotifier,
                                           std::shared_ptr<CommitSignatureResolver> commitSignatureResolver,
                                           std::weak_ptr<HasSelectedSourceItem> selectedSourceItemSource)
    : CommitListBase(std::move(commitSignatureResolver), std::move(selectedSourceItemSource)),
      m_repositoryController(std::move(repositoryController)),
      m_revWalk(std::move(revWalk)),
      m_commitListNotifier(std::move(commitListNotifier)) {}

std::shared_ptr<Repository> RepositoryCommitList::repository() const {
  return m_repositoryController->repository();
}

bool RepositoryCommitList::recordRepositoryState(bool walkReads) {
  const std::shared_ptr<RepositoryStatus>& status = m_repositoryController->status();
  // Assigned on every call, so a load that can compare also withdraws the wait of an earlier one.
  m_awaitsWalkState = walkReads && status && !status->hasBuiltState();
  if (m_awaitsWalkState) return true;
  bool changed = false;
  const std::optional<ReflogEntry> entry =
      status ? status->state().firstHeadReflogEntry : std::optional<ReflogEntry>();
  if (entry != m_lastRefLogEntry) {
    m_lastRefLogEntry = entry;
    changed = true;
  }
  // An engaged optional differs from an empty one even when its hash holds no remotes, so the
  // first remote state stored counts as a change.
  const std::optional<RemoteState> remoteState =
      status ? std::optional(status->state().remoteState) : std::nullopt;
  if (remoteState != m_lastRemoteState) {
    m_lastRemoteState = remoteState;
    changed = true;
  }
  return changed;
}

RepositoryCommitList::SeenState RepositoryCommitList::readRepositoryState(const Repository& repository) {
  // Through a handle of its own: while a window opens, the status's and the
  // reference labels' reads hold the shared handle's lock for long, and
  // this read stands before the first rows. A handle that cannot be opened
  // leaves the shared one to read (and to tell what fails).
  const std::shared_ptr<Repository> own =
      tryLibGit([&] { return Repository::make(repository.url(), false, false); }).value_or(nullptr);
  const Repository& reader = own ? *own : repository;
  return {RepositoryControllerState::readFirstHeadReflogEntry(reader),
          RepositoryControllerState::readRemoteState(reader, reader.branchLists().remote)};
}

void RepositoryCommitList::adoptWalkState(SeenState seen) {
  // Testing the flag also clears it, so one wait takes at most one reading.
  if (!std::exchange(m_awaitsWalkState, false)) return;
  m_lastRefLogEntry = std::move(seen.firstHeadReflogEntry);
  m_lastRemoteState = std::move(seen.remoteState);
}

void RepositoryCommitList::followCount(const std::optional<platform::Publisher<int>>& counts) {
  // Cancelled first, so that a replaced row list no longer feeds m_count.
  m_countSubscription.cancel();
  if (counts)
    m_countSubscription = counts->subscribe([this](int count) { m_count.send(count); });
  else
    m_count.send(0);
}

}  // namespace vantry
