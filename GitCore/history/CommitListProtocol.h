#pragma once

#include "GitCore/git/Commit.h"
#include "GitCore/history/CommitRowItem.h"
#include "platform/Published.h"

#include <functional>
#include <memory>
#include <optional>

namespace vantry {

class Repository;

// One list of commits behind the history view, read on the main thread.
// Row indices are never negative.
class CommitListProtocol {
 public:
  virtual ~CommitListProtocol() = default;

  virtual bool isEmpty() const = 0;
  // The number of rows the view may show.
  virtual int count() const = 0;
  // The row count as it changes; the current count first.
  virtual platform::Publisher<int> countPublisher() const = 0;
  // The most parent tracks of a loaded row; 0 for lists without lanes.
  virtual int maxTrackCount() const = 0;
  virtual std::shared_ptr<Repository> repository() const = 0;
  // Never null: a placeholder row stands in for a row not loaded.
  virtual std::shared_ptr<CommitRowItem> item(int index) = 0;
  // The commit id of a row (all zero for a placeholder row); none beyond
  // count(). A list that keeps rows packed answers without building one.
  virtual std::optional<OID> oid(int index);

  // The row's commit; none beyond count(), without a repository, or for a
  // placeholder row. Takes no lock.
  std::optional<Commit> commit(int index);
  // The first row whose commit satisfies `predicate`; rows whose commit
  // cannot be looked up are skipped. Asking for rows may load more.
  std::optional<int> firstIndex(const std::function<bool(const Commit&)>& predicate);
  std::shared_ptr<CommitRowItem> first(const std::function<bool(const CommitRowItem&)>& predicate);
};

}  // namespace vantry
