/*
 * Marks commits as ahead or behind by matching them against two opposite walks, one of commits
 * only on the local branch and one of commits only on its upstream. The factory creates both or
 * gives up; each is dropped once exhausted, so later commits cost less.
 */
#include "GitCore/history/AheadBehindChecker.h"

#include "GitCore/git/Repository.h"

namespace vantry {

std::shared_ptr<AheadBehindChecker> AheadBehindChecker::make(const Branch& branch,
                                                             const std::shared_ptr<Repository>& repository) {
  if (branch.isRemote() || !repository) return nullptr;
  // Only the upstream look-up runs inside the lock; both walks are created after it is released.
  const std::optional<Branch> upstream = repository->withLock([&] { return branch.upstream(); });
  if (!upstream) return nullptr;
  std::shared_ptr<ExclusiveCommits> local =
      ExclusiveCommits::make(repository, branch.name(), false, upstream->name(), upstream->isRemote());
  if (!local) return nullptr;
  std::shared_ptr<ExclusiveCommits> tracked =
      ExclusiveCommits::make(repository, upstream->name(), upstream->isRemote(), branch.name(), false);
  if (!tracked) return nullptr;
  return std::make_shared<AheadBehindChecker>(std::move(local), std::move(tracked));
}

CommitAheadBehindStatus AheadBehindChecker::status(const OID& oid) {
  if (m_localExclusiveCommits) {
    // A match returns before the exhaustion check, so a walk used up by this very match is
    // released on a later call.
    if (m_localExclusiveCommits->matchNext(oid)) return CommitAheadBehindStatus::ahead;
    if (m_localExclusiveCommits->isExhausted()) m_localExclusiveCommits.reset();
  }
  if (!m_trackedExclusiveCommits) return CommitAheadBehindStatus::neither;
  // The result is kept first because the next line may release the walk.
  const bool matched = m_trackedExclusiveCommits->matchNext(oid);
  if (m_trackedExclusiveCommits->isExhausted()) m_trackedExclusiveCommits.reset();
  return matched ? CommitAheadBehindStatus::behind : CommitAheadBehindStatus::neither;
}

}  // namespace vantry
