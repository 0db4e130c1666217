#pragma once

#include "GitCore/git/RevWalk.h"
#include "GitCore/git/RevWalkOptions.h"
#include "GitCore/history/CommitIterator.h"
#include "GitCore/repository/Source.h"

#include <functional>
#include <memory>

namespace vantry {

// The commits of a revision walk, one per request. Creating a sequence
// makes it the walk's client, so an earlier sequence on the same walk
// answers nothing from then on. Called by one thread at a time.
class CommitSequence final : public CommitIterator,
                             public RevWalkClient,
                             public std::enable_shared_from_this<CommitSequence> {
 public:
  // History order: topological and time.
  static constexpr RevWalkOptions kHistorySorting = RevWalkOptions(std::int64_t(3));

  // Told, once, of the first failure the sequence meets: a starting point
  // rejected, the walk failing or a walked commit that cannot be loaded. It
  // runs on the thread that met it.
  using FailureHandler = std::function<void(const LibGitError&)>;

  // Sets the walk's order, takes it over and pushes the source's starting
  // points; null when the order cannot be set.
  static std::shared_ptr<CommitSequence> make(const std::shared_ptr<RevWalk>& revWalk, const Source& source,
                                              RevWalkOptions sorting, FailureHandler onFailure = {});
  // All branches and tags in history order.
  static std::shared_ptr<CommitSequence> make(const std::shared_ptr<RevWalk>& revWalk);

  // The next commit; none at the end of the walk, when another client took
  // the walk over, or for good once a walked commit failed to load.
  std::optional<Commit> next() override;
  // The next commit whose id `worthLoading` accepts; the ids it refuses are
  // read and dropped without loading their commits. Ends as next() ends.
  std::optional<Commit> nextWhere(const std::function<bool(const OID&)>& worthLoading);
  // Reads and drops ids up to and including `oid`; loads no commit.
  void skip(const OID& past);
  // The next id alone, for a caller that loads the commits it wants itself
  // (load()); none where next() would end.
  std::optional<OID> nextID();
  // The commit of an id the walk gave; none once another client took the
  // walk over. A commit that cannot be loaded ends the sequence for good, as
  // in nextWhere().
  std::optional<Commit> load(const OID& oid);

  // The graph the walk reads (RevWalk::walkGraph); null once the sequence
  // is over.
  std::shared_ptr<const CommitGraphFile> walkGraph() const {
    return m_enumerator ? m_enumerator->walkGraph() : nullptr;
  }

  // True once a walked commit could not be loaded: the sequence is over.
  bool isEmpty() const { return m_isEmpty; }

  explicit CommitSequence(std::shared_ptr<RevWalk> revWalk);

 private:
  std::optional<OID> nextOID();
  std::optional<Commit> lookUp(const OID& oid);
  void fail(const LibGitError& error);

  bool m_isEmpty = false;
  FailureHandler m_onFailure;
  std::shared_ptr<RevWalk> m_enumerator;
};

}  // namespace vantry
