#pragma once

#include "GitCore/diff/Delta.h"
#include "GitCore/diff/DiffFailure.h"
#include "GitCore/diff/DiffResolverStatus.h"
#include "Utilities/CostLimitedCache.h"
#include "platform/CancellationToken.h"

#include <QHash>
#include <QString>
#include <QUuid>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <tuple>
#include <vector>

namespace vantry {

class Diff;

// Computes commit and stash diffs for every connection of the process and
// answers each request in up to two parts: the diff cut to the visible
// lines, then, when that was cut, the whole diff. Both come from one diff,
// renames found, computed once: the whole goes on from the first part's
// deltas in the diff they were cut from. Complete results are cached; a new
// request of a requester cancels that requester's running computations.
//
// Requests run on the calling thread and are safe to make from several
// threads at once.
class CommitDiffResolver {
 public:
  // The deltas, the populated line count and whether they are complete.
  using Result = std::tuple<std::vector<Delta>, std::int64_t, DiffResolverStatus>;
  // The first part of an answer, and the diff it was cut from when it was
  // cut, for `whole`; or, with no deltas, why the request failed.
  struct Answer {
    Result first;
    std::shared_ptr<Diff> cutFrom;
    std::optional<DiffFailure> failure;
  };

  // What a result is computed from and cached under: two requests share a
  // result only when they agree on all of it.
  struct Key {
    QString repositoryPath;
    QString sha;
    QUuid requesterID;
    bool isStash = false;
    std::int64_t numberOfContextLines = 0;

    friend bool operator==(const Key&, const Key&) = default;
  };

  // Cost is counted in diff lines, some 140 bytes each with their text:
  // a large commit or two, or the last few dozen a user browsed, at most
  // about 35 MB however many commits are seen.
  static constexpr std::int64_t kCacheTotalCostLimit = 250'000;
  static constexpr std::size_t kCacheCountLimit = 50;
  // The line count a cached stash answers with.
  static constexpr std::int64_t kStashLineCount = 1000;

  static CommitDiffResolver& shared();

  // The first part of the answer to a request: the diff cut after the delta
  // that takes the populated lines past `maxVisibleLineCount`. A stash, and
  // a result from the cache, is never cut. A request that fails (logged)
  // answers its failure, never cached. None when the request is cancelled:
  // the calling task's token (installed for the thread) is the request's,
  // and a request whose token is cancelled starts nothing.
  std::optional<Answer> deltas(const QString& repositoryPath, const QString& sha, const QUuid& requesterID,
                               bool isStash, std::int64_t maxVisibleLineCount,
                               std::int64_t numberOfContextLines);
  // The whole diff of the same request, loaded from `cutFrom` on from
  // `first`, the answer's first part handed back, is handed to `deliver`
  // and then cached; a failure (logged) is handed to `fail`; nothing is
  // handed on when the request is cancelled, as for `deltas`. Caching last
  // keeps the release of what the cache lets go of out of the answer's time.
  void whole(const QString& repositoryPath, const QString& sha, const QUuid& requesterID, bool isStash,
             std::int64_t numberOfContextLines, const std::shared_ptr<Diff>& cutFrom, Result first,
             const std::function<void(const std::vector<Delta>&)>& deliver,
             const std::function<void(const DiffFailure&)>& fail);

  // Drops every cached result, for a caller that wants the memory back.
  void removeAllCachedResults() { m_cache.removeAllObjects(); }

 private:
  struct Value {
    std::shared_ptr<const std::vector<Delta>> diff;
    std::int64_t lineCount = 0;
  };
  struct Task {
    std::uint64_t serial;
    platform::CancellationToken token;
  };

  CommitDiffResolver();

  // Runs `compute(token)` as the key's computation, which a newer request
  // of the same requester cancels.
  template <class Compute>
  auto tracked(const Key& key, const Compute& compute) -> decltype(compute(platform::CancellationToken()));
  std::optional<Answer> first(const Key& key, std::int64_t maxVisibleLineCount,
                              const platform::CancellationToken& token);
  std::optional<Answer> cached(const Key& key);
  void store(const Key& key, std::shared_ptr<const std::vector<Delta>> deltas, std::int64_t lineCount);

  CostLimitedCache<Key, Value> m_cache;
  std::mutex m_mutex;
  // The computations that are running, by key; each removes its own entry
  // when it ends.
  QHash<Key, Task> m_keyToTask;
  std::uint64_t m_nextTask = 1;
};

inline size_t qHash(const CommitDiffResolver::Key& key, size_t seed = 0) {
  return qHashMulti(seed, key.repositoryPath, key.sha, key.requesterID, key.isStash,
                    key.numberOfContextLines);
}

}  // namespace vantry
