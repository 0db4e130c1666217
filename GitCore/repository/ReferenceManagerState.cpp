/*
 * Copies the reference-related fields out of a repository snapshot and compares such copies, and
 * the states computed from them, field by field. Two inputs or states count as the same when every
 * compared field matches. The look-up from a commit to a branch reads the two per-commit tables
 * held in the state and changes nothing.
 */
#include "GitCore/repository/ReferenceManagerState.h"

#include "GitCore/repository/RepositoryControllerState.h"

namespace vantry {

// Copies field by field, so the input keeps its values whatever later happens to the snapshot. A
// field added here belongs in operator== as well; otherwise two inputs differing in it alone
// compare equal.
ReferenceManagerInputState::ReferenceManagerInputState(const RepositoryControllerState& state)
    : repositoryState(state.repositoryState),
      isHEADDetached(state.isHEADDetached),
      isHEADUnborn(state.isHEADUnborn),
      headReference(state.headReference),
      localBranches(state.localBranches),
      remoteBranches(state.remoteBranches),
      remotes(state.remotes),
      firstHeadReflogEntry(state.firstHeadReflogEntry),
      defaultBranchName(state.defaultBranchName),
      currentBranch(state.currentBranch),
      remoteState(state.remoteState),
      localState(state.localState),
      tagState(state.tagState) {}

bool operator==(const ReferenceManagerInputState& a, const ReferenceManagerInputState& b) {
  // The remotes are held by shared_ptr, and a plain == on that list would compare addresses, so
  // two separately read lists of the same remotes would differ.
  return a.repositoryState == b.repositoryState && a.isHEADDetached == b.isHEADDetached &&
         a.isHEADUnborn == b.isHEADUnborn && a.headReference == b.headReference &&
         branchListsEqual(a.localBranches, b.localBranches) &&
         branchListsEqual(a.remoteBranches, b.remoteBranches) && remoteListsEqual(a.remotes, b.remotes) &&
         a.firstHeadReflogEntry == b.firstHeadReflogEntry && a.defaultBranchName == b.defaultBranchName &&
         optionalBranchesEqual(a.currentBranch, b.currentBranch) && a.remoteState == b.remoteState &&
         a.localState == b.localState && a.tagState == b.tagState;
}

const ReferenceManagerState& ReferenceManagerState::empty() {
  // Built on the first call, which the language makes safe across threads, and kept until the
  // program ends, so callers may hold the reference.
  static const ReferenceManagerState state;
  return state;
}

std::optional<Branch> ReferenceManagerState::firstBranch(const Commit& commit) const {
  const OID oid = commit.oid();
  // constFind neither inserts a missing commit nor detaches the shared hash. A commit entered with
  // an empty list is treated like a missing one and falls through to the remote branches, which
  // also keeps constFirst off an empty list.
  if (const auto local = commitToLocalBranches.constFind(oid);
      local != commitToLocalBranches.cend() && !local->isEmpty())
    return local->constFirst();
  if (const auto remote = commitToRemoteBranches.constFind(oid);
      remote != commitToRemoteBranches.cend() && !remote->isEmpty())
    return remote->constFirst();
  return std::nullopt;
}

bool operator==(const ReferenceManagerState& a, const ReferenceManagerState& b) {
  // Submodules compare by name and path alone, so a difference within the Submodule object itself
  // leaves two states equal.
  return a.isHEADDetached == b.isHEADDetached && a.isHEADUnborn == b.isHEADUnborn &&
         a.detachedHEADDescription == b.detachedHEADDescription && a.headCommit == b.headCommit &&
         optionalBranchesEqual(a.headBranch, b.headBranch) &&
         branchListsEqual(a.localBranches, b.localBranches) &&
         branchListsEqual(a.remoteBranches, b.remoteBranches) && remoteListsEqual(a.remotes, b.remotes) &&
         a.tags == b.tags && a.remoteNames == b.remoteNames && a.submodules == b.submodules &&
         branchListsEqual(a.topLocalBranches, b.topLocalBranches) &&
         branchListsEqual(a.remainingLocalBranches, b.remainingLocalBranches) &&
         a.commitToLocalBranches == b.commitToLocalBranches &&
         a.commitToRemoteBranches == b.commitToRemoteBranches && a.commitToTags == b.commitToTags;
}

}  // namespace vantry
