#include "GitCore/history/FilteredCommitSHAs.h"

#include "GitCore/git/TreeCache.h"
#include "GitCore/history/CommitSequence.h"
#include "GitCore/history/PathFilteredCommits.h"
#include "GitCore/repository/BackgroundTask.h"
#include "GitCore/repository/CommitFilter.h"
#include "platform/DispatchQueue.h"

#include <chrono>

namespace vantry {

namespace {

constexpr size_t kTreeCountLimit = 10000;
constexpr std::uint64_t kTreeCostLimit = 3000000;  // tree entries in total

// The first commits are handed over together once they fill the first
// screen of a history list (17 rows in a new window), the walk has ended, or
// the first of them has waited this long. A list that gets fewer first
// paints its window with them, then again for the rest.
constexpr qsizetype kFirstHandover = 20;
constexpr std::chrono::milliseconds kFirstHandoverWait{30};

}  // namespace

namespace {

// The commits of a walk that pass a predicate.
class CommitsPassing final : public CommitIterator {
 public:
  CommitsPassing(std::shared_ptr<CommitSequence> sequence, FilteredCommitSHAs::Predicate isIncluded)
      : m_sequence(std::move(sequence)), m_isIncluded(std::move(isIncluded)) {}
  std::optional<Commit> next() override {
    while (std::optional<Commit> commit = m_sequence->next())
      if (m_isIncluded(*commit)) return commit;
    return std::nullopt;
  }

 private:
  std::shared_ptr<CommitSequence> m_sequence;
  FilteredCommitSHAs::Predicate m_isIncluded;
};

}  // namespace

FilteredCommitSHAs::FilteredCommitSHAs(std::shared_ptr<CommitIterator> included,
                                       std::function<void()> didUpdate)
    : m_included(std::move(included)), m_didUpdate(std::move(didUpdate)) {}

std::shared_ptr<FilteredCommitSHAs> FilteredCommitSHAs::make(const std::shared_ptr<RevWalk>& revWalk,
                                                             const Source& source, Predicate isIncluded,
                                                             std::function<void()> didUpdate) {
  std::shared_ptr<CommitSequence> sequence =
      CommitSequence::make(revWalk, source, RevWalkOptions::topological());
  if (!sequence) return nullptr;
  std::shared_ptr<FilteredCommitSHAs> set(new FilteredCommitSHAs(
      std::make_shared<CommitsPassing>(std::move(sequence), std::move(isIncluded)), std::move(didUpdate)));
  set->loadAll();
  return set;
}

void FilteredCommitSHAs::loadAll() {
  // The checks read trees and diffs: they run on the shared pool, one commit
  // at a time in walk order, so that one set's long walk never holds up
  // another's. Found commits wait in `arrivals` for the main thread, which
  // takes all that have come at each turn: a long history's thousands of
  // commits then cost the main thread one append, one count and one update
  // a turn, not one each. The walk holds the set weakly and ends at the next
  // commit found once nobody holds it (its window closed, or another filter
  // replaced it): what it would find has no reader.
  auto arrivals = std::make_shared<Arrivals>();
  runDetached(platform::CancellationToken(), [weak = weak_from_this(), included = m_included, arrivals] {
    const auto takeOnMain = [weak, arrivals] {
      if (const std::shared_ptr<FilteredCommitSHAs> self = weak.lock()) self->take(*arrivals);
    };
    const auto hand = [&](std::optional<Commit> commit) {
      bool waits = false;
      {
        const std::lock_guard lock(arrivals->mutex);
        if (commit) {
          arrivals->commits.append(std::move(*commit));
        } else {
          arrivals->isEnded = true;
        }
        if (arrivals->isTakePending) return;
        if (!arrivals->isFirstTaken && !arrivals->isEnded && arrivals->commits.size() < kFirstHandover) {
          // The first found commit starts the wait; the others join it.
          if (arrivals->commits.size() > 1) return;
          waits = true;
        } else {
          arrivals->isTakePending = true;
        }
      }
      if (waits) {
        platform::DispatchQueue::main().asyncAfter(kFirstHandoverWait, takeOnMain);
      } else {
        platform::DispatchQueue::main().async(takeOnMain);
      }
    };
    while (!weak.expired()) {
      std::optional<Commit> commit = included->next();
      if (!commit) break;
      hand(std::move(commit));
    }
    hand(std::nullopt);
  });
}

void FilteredCommitSHAs::take(Arrivals& arrivals) {
  QList<Commit> commits;
  bool isEnded = false;
  {
    const std::lock_guard lock(arrivals.mutex);
    commits.swap(arrivals.commits);
    isEnded = arrivals.isEnded;
    arrivals.isTakePending = false;
    arrivals.isFirstTaken = true;
  }
  // The first handover's wait can end after the first screen was taken.
  if (commits.isEmpty() && isEnded == m_isExhausted) return;
  if (!commits.isEmpty()) {
    m_commits.append(std::move(commits));
    m_numberOfOIDs.send(int(m_commits.size()));
  }
  if (isEnded) m_isExhausted = true;
  scheduleNotify();
}

void FilteredCommitSHAs::scheduleNotify() {
  if (m_isNotifyPending) return;
  m_isNotifyPending = true;
  platform::DispatchQueue::main().async([self = shared_from_this()] {
    self->m_isNotifyPending = false;
    if (self->m_didUpdate) self->m_didUpdate();
  });
}

std::shared_ptr<FilteredCommitSHAs> filteredCommitSHAs(const std::shared_ptr<CommitFilter>& filter,
                                                       const std::shared_ptr<Repository>& repository,
                                                       const std::shared_ptr<RevWalk>& revWalk,
                                                       std::function<void()> didUpdate) {
  // By commit date, as git's log lists a file's history: a topological walk
  // alone runs down one branch before the next, whatever the dates. Still
  // children first, also among commits of one second, so that a rename is
  // met before the commits of the old name.
  std::shared_ptr<CommitSequence> sequence =
      CommitSequence::make(revWalk, filter->source(), CommitSequence::kHistorySorting);
  if (!sequence) return nullptr;
  auto treeCache = std::make_shared<TreeCache>(repository);
  treeCache->setCountLimit(kTreeCountLimit);
  treeCache->setTotalCostLimit(kTreeCostLimit);
  std::shared_ptr<FilteredCommitSHAs> set(new FilteredCommitSHAs(
      std::make_shared<PathFilteredCommits>(std::move(sequence), filter, std::move(treeCache)),
      std::move(didUpdate)));
  set->loadAll();
  return set;
}

}  // namespace vantry
