#pragma once

#include "GitCore/git/Commit.h"
#include "GitCore/git/RevWalk.h"
#include "GitCore/repository/Source.h"
#include "platform/Published.h"

#include <QList>

#include <functional>
#include <memory>
#include <mutex>

namespace vantry {

class CommitFilter;
class CommitIterator;

// The growing result of a path filter's walk: the commits that pass the
// filter's check, in walk order (newest commit date first, children before
// parents). The walk and the checks run in the background; the set's state
// changes on the main thread only.
class FilteredCommitSHAs : public std::enable_shared_from_this<FilteredCommitSHAs> {
 public:
  using Predicate = std::function<bool(const Commit&)>;

  // Takes `revWalk` over and starts loading; null when the walk's order
  // cannot be set. Call on the main thread. The loading stops once the set
  // is released.
  static std::shared_ptr<FilteredCommitSHAs> make(const std::shared_ptr<RevWalk>& revWalk,
                                                  const Source& source, Predicate isIncluded,
                                                  std::function<void()> didUpdate);
  FilteredCommitSHAs(const FilteredCommitSHAs&) = delete;
  FilteredCommitSHAs& operator=(const FilteredCommitSHAs&) = delete;

  // The number of commits found, published after every append of the
  // commits that arrived since the last.
  int numberOfOIDs() const { return m_numberOfOIDs.value(); }
  platform::Publisher<int> numberOfOIDsPublisher() const { return m_numberOfOIDs.publisher(); }
  const QList<Commit>& commits() const { return m_commits; }
  bool isExhausted() const { return m_isExhausted; }

 private:
  friend std::shared_ptr<FilteredCommitSHAs> filteredCommitSHAs(const std::shared_ptr<CommitFilter>&,
                                                                const std::shared_ptr<Repository>&,
                                                                const std::shared_ptr<RevWalk>&,
                                                                std::function<void()>);
  FilteredCommitSHAs(std::shared_ptr<CommitIterator> included, std::function<void()> didUpdate);
  // What the walk has found and the main thread has not yet taken.
  struct Arrivals {
    std::mutex mutex;
    QList<Commit> commits;
    bool isEnded = false;
    bool isTakePending = false;
    // Until the first take, found commits wait for a first screen of them.
    bool isFirstTaken = false;
  };
  void loadAll();
  void take(Arrivals& arrivals);
  // Asks for one didUpdate after the work already queued on the main
  // thread, however many changes arrive before it runs.
  void scheduleNotify();

  // The walk's commits that pass the check.
  std::shared_ptr<CommitIterator> m_included;
  std::function<void()> m_didUpdate;
  platform::Published<int> m_numberOfOIDs{0};
  QList<Commit> m_commits;
  bool m_isExhausted = false;
  bool m_isNotifyPending = false;
};

// A growing result set of `filter` over `revWalk` (which the set takes
// over), with a tree cache of its own; null when the walk cannot be set up.
// `didUpdate` runs on the main thread after the set has grown or ended.
// Call on the main thread.
std::shared_ptr<FilteredCommitSHAs> filteredCommitSHAs(const std::shared_ptr<CommitFilter>& filter,
                                                       const std::shared_ptr<Repository>& repository,
                                                       const std::shared_ptr<RevWalk>& revWalk,
                                                       std::function<void()> didUpdate);

}  // namespace vantry
