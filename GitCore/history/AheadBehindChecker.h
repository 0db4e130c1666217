#pragma once

#include "GitCore/git/Branch.h"
#include "GitCore/history/CommitAheadBehindStatus.h"
#include "GitCore/history/ExclusiveCommits.h"

#include <memory>

namespace vantry {

class Repository;

// Marks the history rows of a local branch against its tracked branch.
// Called by one thread at a time.
class AheadBehindChecker {
 public:
  // None for a remote branch, a branch without a tracked branch, or when a
  // walk cannot be created.
  static std::shared_ptr<AheadBehindChecker> make(const Branch& branch,
                                                  const std::shared_ptr<Repository>& repository);

  // The mark of one commit of the history; ask once per commit.
  CommitAheadBehindStatus status(const OID& oid);

  AheadBehindChecker(std::shared_ptr<ExclusiveCommits> local, std::shared_ptr<ExclusiveCommits> tracked)
      : m_localExclusiveCommits(std::move(local)), m_trackedExclusiveCommits(std::move(tracked)) {}

 private:
  std::shared_ptr<ExclusiveCommits> m_localExclusiveCommits;
  std::shared_ptr<ExclusiveCommits> m_trackedExclusiveCommits;
};

}  // namespace vantry
