/*
 * Computes the deltas of a commit and keeps complete lists in a cache limited by count and by
 * total diff lines. A request looks in the cache first; on a miss its computation is registered in
 * a task table, which cancels the same requester's other ones. The first step yields either a
 * complete list, which is stored, or a cut one together with the Diff it came from. The second
 * step takes both back to complete the list, so it can only follow a cut first answer. Failed and
 * cancelled computations leave nothing in the cache.
 */
#include "services/commit-diff/CommitDiffResolver.h"

#include "GitCore/diff/CommitWrapperDiff.h"
#include "GitCore/diff/Diff.h"
#include "GitCore/git/Commit.h"
#include "GitCore/git/CommitWrapper.h"
#include "GitCore/git/OID.h"
#include "GitCore/git/Preferences.h"
#include "GitCore/git/Repository.h"
#include "Utilities/Logging.h"
#include "services/common/RequestRepository.h"

#include <utility>

namespace vantry {

namespace {

// What a list keeps in memory, in diff lines; a delta without lines still
// costs one.
std::int64_t cacheCost(const std::vector<Delta>& deltas) {
  // One delta with hunks of 10 and 5 lines and another without hunks cost 15 + 1 = 16.
  std::int64_t cost = 0;
  for (const Delta& delta : deltas) {
    std::int64_t lines = 0;
    for (const Hunk& hunk : delta.patch.hunks) lines += std::int64_t(hunk.lines.size());
    cost += std::max<std::int64_t>(lines, 1);
  }
  return cost;
}

void logFailure(const CommitDiffResolver::Key& key, const DiffFailure& failure) {
  logError(nullptr, "Failed to compute the diff of %{public}@ in %{public}@: %{public}@", key.sha,
           key.repositoryPath, failure.description());
}

DiffFailure failureWithReason(const char* reason) {
  return DiffFailure(DiffFailure::Kind::other, QString(), QString(), QString::fromUtf8(reason));
}

// The commit's diff, renames found, built with the request's context lines;
// throws DiffFailure when anything is missing or fails, and none only when
// libgit2 gives no diff.
std::shared_ptr<Diff> commitDiff(const CommitDiffResolver::Key& key,
                                 std::shared_ptr<Repository>* repositoryOut) {
  // The failures thrown inside pass through the same handler as those of the calls, so callers get
  // a DiffFailure either way.
  try {
    const std::shared_ptr<Repository> repository = RequestRepository::open(key.repositoryPath, false);
    if (!repository) throw failureWithReason("no repository");
    const std::optional<OID> oid = OID::fromUnsafeRawValue(key.sha);
    if (!oid) throw failureWithReason("not an object id");
    const std::optional<Commit> commit = repository->commit(*oid);
    if (!commit)
      throw DiffFailure(DiffFailure::Kind::other, key.sha, QString(), QStringLiteral("no such commit"));
    // Must be in place before the diff is made, and lasts until this block is left.
    const Preferences::ContextLinesScope contextLines(key.numberOfContextLines);
    std::shared_ptr<Diff> diff = checkedCommitDiff(commit->wrap(key.isStash), false, {}, true);
    // A missing diff is thrown as well, so the pointer returned is never null. `*repositoryOut` is
    // set only on success.
    if (!diff) throw failureWithReason("no diff");
    *repositoryOut = repository;
    return diff;
  } catch (const std::exception& error) {
    throw DiffFailure::of(error);
  }
}

}  // namespace

CommitDiffResolver& CommitDiffResolver::shared() {
  // Never deleted, so no destructor runs at exit while a pool thread may still be using it.
  static CommitDiffResolver* resolver = new CommitDiffResolver();
  return *resolver;
}

CommitDiffResolver::CommitDiffResolver() : m_cache(kCacheTotalCostLimit, kCacheCountLimit) {}

// Registers a computation, runs it without the lock so that a newer request can get in and cancel
// it, then removes its entry. None comes back when the calling request was already cancelled, or
// when `compute` gives none.
template <class Compute>
auto CommitDiffResolver::tracked(const Key& key, const Compute& compute)
    -> decltype(compute(platform::CancellationToken())) {
  Task task{0, platform::CancellationToken()};
  {
    std::lock_guard lock(m_mutex);
    // Tested under the lock: a request that a newer one of its requester
    // has replaced must not cancel that newer one's computation, which may
    // have got here first.
    if (platform::CancellationToken::isCurrentCancelled()) return std::nullopt;
    // Every computation of the requester, whatever its repository and commit.
    for (auto running = m_keyToTask.cbegin(); running != m_keyToTask.cend(); ++running) {
      // The table is keyed by the whole request, so finding a requester takes a walk over the
      // entries.
      if (running.key().requesterID == key.requesterID) platform::CancellationToken(running->token).cancel();
    }
    task.serial = m_nextTask++;
    m_keyToTask.insert(key, task);
  }
  auto result = [&] {
    // The diff layer tests the calling task's token while it loads patches.
    const platform::CancellationToken::Scope cancellation(task.token);
    return compute(task.token);
  }();
  {
    std::lock_guard lock(m_mutex);
    const auto entry = m_keyToTask.constFind(key);
    // A newer computation with an equal key has replaced the entry and bears another serial; it
    // must stay, or later requests couldn't cancel it.
    if (entry != m_keyToTask.constEnd() && entry->serial == task.serial) m_keyToTask.erase(entry);
  }
  return result;
}

std::optional<CommitDiffResolver::Answer> CommitDiffResolver::deltas(const QString& repositoryPath,
                                                                     const QString& sha,
                                                                     const QUuid& requesterID, bool isStash,
                                                                     std::int64_t maxVisibleLineCount,
                                                                     std::int64_t numberOfContextLines) {
  // The line limit is not part of the key: only complete lists are cached, and those serve any
  // limit.
  const Key key{repositoryPath, sha, requesterID, isStash, numberOfContextLines};
  // A hit returns before tracked(), so it cancels no running computation.
  if (std::optional<Answer> hit = cached(key)) return hit;
  return tracked(
      key, [&](const platform::CancellationToken& token) { return first(key, maxVisibleLineCount, token); });
}

std::optional<CommitDiffResolver::Answer> CommitDiffResolver::first(
    const Key& key, std::int64_t maxVisibleLineCount, const platform::CancellationToken& token) {
  // Looked up again because an earlier computation of the same key may have stored its list since
  // the first look.
  if (std::optional<Answer> hit = cached(key)) return hit;

  std::shared_ptr<Repository> repository;
  std::shared_ptr<Diff> diff;
  std::optional<Diff::LoadResult> loaded;
  try {
    diff = commitDiff(key, &repository);
    if (token.isCancelled()) return std::nullopt;
    // A stash is answered whole whatever the line limit. The null Diff in the answer tells the
    // caller that no second part follows.
    if (key.isStash) {
      std::shared_ptr<const std::vector<Delta>> deltas = diff->sharedDeltas();
      if (token.isCancelled()) return std::nullopt;
      store(key, deltas, kStashLineCount);
      return Answer{Result{*deltas, 0, DiffResolverStatus::full}, nullptr, std::nullopt};
    }
    loaded = diff->truncatedDeltas(maxVisibleLineCount, repository);
  } catch (const std::exception& error) {
    // An error after cancellation counts as the cancellation and is neither logged nor answered.
    if (token.isCancelled()) return std::nullopt;
    DiffFailure failure = DiffFailure::of(error);
    logFailure(key, failure);
    // The empty list and full status only fill the answer, so a caller must look at `failure`
    // first.
    return Answer{Result{{}, 0, DiffResolverStatus::full}, nullptr, std::move(failure)};
  }
  if (!loaded || token.isCancelled()) return std::nullopt;
  const auto& [deltas, lineCount, status] = *loaded;
  if (status == DiffResolverStatus::full) {
    // Copies the list, because the answer below takes the original.
    store(key, std::make_shared<const std::vector<Delta>>(deltas), lineCount);
    return Answer{std::move(*loaded), nullptr, std::nullopt};
  }
  // A cut list is not stored. The Diff goes along so that whole() can continue from it without
  // computing it again.
  return Answer{std::move(*loaded), diff, std::nullopt};
}

void CommitDiffResolver::whole(const QString& repositoryPath, const QString& sha, const QUuid& requesterID,
                               bool isStash, std::int64_t numberOfContextLines,
                               const std::shared_ptr<Diff>& cutFrom, Result first,
                               const std::function<void(const std::vector<Delta>&)>& deliver,
                               const std::function<void(const DiffFailure&)>& fail) {
  const Key key{repositoryPath, sha, requesterID, isStash, numberOfContextLines};
  // tracked() gives none for a failure as for a cancellation; this tells them apart. A failure
  // reaches `fail`, while a cancelled computation calls neither callback.
  std::optional<DiffFailure> failure;
  std::optional<Diff::LoadResult> loaded =
      tracked(key, [&](const platform::CancellationToken& token) -> std::optional<Diff::LoadResult> {
        std::optional<Diff::LoadResult> completed;
        try {
          // Moves `first` away, which works because tracked() calls the computation at most once.
          completed = cutFrom->completedDeltas(std::move(first));
        } catch (const std::exception& error) {
          if (token.isCancelled()) return std::nullopt;
          failure = DiffFailure::of(error);
          logFailure(key, *failure);
          return std::nullopt;
        }
        if (token.isCancelled()) return std::nullopt;
        return completed;
      });
  if (failure) return fail(*failure);
  if (!loaded) return;
  auto& [deltas, lineCount, status] = *loaded;
  auto shared = std::make_shared<const std::vector<Delta>>(std::move(deltas));
  // The table entry is gone by now, so a newer request can't stop this step through it; the
  // callback has to test its own request's token. The cache then shares this same list rather than
  // a copy.
  deliver(*shared);
  store(key, std::move(shared), lineCount);
}

std::optional<CommitDiffResolver::Answer> CommitDiffResolver::cached(const Key& key) {
  std::optional<Value> value = m_cache.value(key);
  if (!value) return std::nullopt;
  // The list is copied out, so the caller may move from its answer without touching the cached
  // one.
  return Answer{Result{*value->diff, value->lineCount, DiffResolverStatus::full}, nullptr, std::nullopt};
}

void CommitDiffResolver::store(const Key& key, std::shared_ptr<const std::vector<Delta>> deltas,
                               std::int64_t lineCount) {
  // Taken before the pointer is moved into the cached value.
  const std::int64_t cost = cacheCost(*deltas);
  m_cache.insert(key, Value{std::move(deltas), lineCount}, cost);
}

}  // namespace vantry
