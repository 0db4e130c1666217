#pragma once

#include "GitCore/history/CommitIterator.h"

#include <memory>

namespace vantry {

class CommitFilter;
class CommitSequence;
class OID;
class TreeCache;

// The commits of a walk that a path filter keeps, one per request. A commit
// the commit-graph shows to leave every path of the filter as its first
// parent had it is passed over without being loaded: the filter would
// refuse it (a merge then differs from no parent for any path, and nothing
// was renamed). Every other commit is loaded and put to the filter.
// Called by one thread at a time, outside the repository lock.
class PathFilteredCommits final : public CommitIterator {
 public:
  PathFilteredCommits(std::shared_ptr<CommitSequence> sequence, std::shared_ptr<CommitFilter> filter,
                      std::shared_ptr<TreeCache> treeCache);

  std::optional<Commit> next() override;

 private:
  bool keepsEveryPath(const OID& oid) const;

  std::shared_ptr<CommitSequence> m_sequence;
  std::shared_ptr<CommitFilter> m_filter;
  std::shared_ptr<TreeCache> m_treeCache;
};

}  // namespace vantry
