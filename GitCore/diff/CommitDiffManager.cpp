/*
 * Asks a separate service process for commit diffs and publishes what it answers. A request is
 * recorded under its requester's id, then met from the cache or sent over the connection. Answers
 * return through handleDiff, which checks them against that record before decoding and again on
 * the main queue before publishing; the same record tells which requests to send again when the
 * service goes away. Truncated deltas take another path: they are diffed in this process and put
 * back at their old place in the published result. m_mutex guards the connection, the helper, the
 * request table, the bookmark and the set of running completions, and is released before anything
 * is sent or published.
 */
#include "GitCore/diff/CommitDiffManager.h"

#include "GitCore/diff/CommitWrapperDiff.h"
#include "GitCore/diff/ComparableDelta.h"
#include "GitCore/diff/Diff.h"
#include "GitCore/git/Commit.h"
#include "GitCore/git/CommitWrapper.h"
#include "GitCore/git/Preferences.h"
#include "GitCore/git/Repository.h"
#include "GitCore/git/RepositoryDiscovery.h"
#include "Utilities/Logging.h"
#include "platform/Bookmark.h"
#include "platform/DispatchQueue.h"

#include <QThreadPool>

#include <algorithm>

namespace vantry {

namespace {

// The lines a list carries; what a cached list costs. (A whole answer's
// populated line count is the largest integer, a marker rather than a size.)
std::int64_t lineCount(const std::vector<Delta>& deltas) {
  std::int64_t lines = 0;
  for (const Delta& delta : deltas) {
    // Only lines inside hunks count: deltas with hunks of 10 and 5 lines and of 7 lines cost 22
    // together, and a delta without hunks costs 0.
    for (const Hunk& hunk : delta.patch.hunks) lines += std::int64_t(hunk.lines.size());
  }
  return lines;
}

}  // namespace

const QString& CommitDiffManager::serviceName() {
  static const QString name = QStringLiteral("com.quendar.Patchloom");
  return name;
}

std::shared_ptr<CommitDiffManager> CommitDiffManager::make(Owner owner) {
  std::shared_ptr<CommitDiffManager> manager(new CommitDiffManager(std::move(owner)));
  // Connecting is a separate step because connect() calls weak_from_this(), which yields nothing
  // until a shared_ptr owns the object; the constructor is too early for it.
  manager->connect();
  return manager;
}

CommitDiffManager::CommitDiffManager(Owner owner)
    : m_owner(std::move(owner)), m_cache(kCacheTotalCostLimit, kCacheCountLimit) {}

CommitDiffManager::~CommitDiffManager() = default;

void CommitDiffManager::connect() {
  auto connection = xpc::Connection::toService(serviceName());
  // The manager owns the connection and the connection owns its handlers, so strong captures in
  // them would form a cycle and keep both alive.
  std::weak_ptr<CommitDiffManager> weakSelf = weak_from_this();
  std::weak_ptr<xpc::Connection> weakConnection = connection;
  connection->setExportedInterface(CommitDiffHandler::exportedInterface(weakSelf));
  connection->setInterruptionHandler([weakSelf] {
    logDebug(nullptr, "Commit diff service interrupted");
    if (const auto self = weakSelf.lock()) self->interrupted();
  });
  connection->setInvalidationHandler([weakSelf, weakConnection] {
    logDebug(nullptr, "Commit diff service invalidated");
    if (const auto self = weakSelf.lock()) self->invalidated(weakConnection.lock());
  });
  // Resumed only after the exported interface and both handlers are set, so no answer or event can
  // arrive before there is something to take it.
  connection->resume();
  // Delivery errors are only logged here; sending again is left to the interruption and
  // invalidation handlers.
  auto helper =
      CommitDiffHelperProtocol::remoteObjectProxy(connection, [](const xpc::ConnectionError& error) {
        logError(nullptr, "Remote commit diff helper error: %{public}@", error.description);
      });
  std::lock_guard lock(m_mutex);
  m_connection = std::move(connection);
  m_commitDiffHelper = std::move(helper);
}

platform::Publisher<InternalCommitDiffResult> CommitDiffManager::resultPublisher(
    const std::shared_ptr<CommitDiffRequester>& requester) const {
  using Callback = platform::Publisher<InternalCommitDiffResult>::Callback;
  auto source = m_result.publisher();
  std::weak_ptr<CommitDiffRequester> weakRequester = requester;
  // The closure holds the source and a weak requester but not the manager, so a subscription does
  // not extend the manager's life.
  return platform::Publisher<InternalCommitDiffResult>([source, weakRequester](Callback callback) {
    return source.subscribe([weakRequester, callback = std::move(callback)](
                                const std::optional<InternalCommitDiffResult>& value) {
      // m_result starts out empty, so a subscriber that comes before the first result is first
      // offered no value, which is skipped.
      if (!value) return;
      const auto subscriber = weakRequester.lock();
      if (subscriber && value->requesterID() == subscriber->commitRequesterID()) callback(*value);
    });
  });
}

void CommitDiffManager::requestDeltas(const QString& sha, DiffContext context,
                                      const std::shared_ptr<CommitDiffRequester>& requester) {
  if (!requester) return;
  const QUuid requesterID = requester->commitRequesterID();
  // The context line preference is read once and kept in the request, so the cache lookup, a later
  // resend and the key under which the answer is stored agree even if the user changes it
  // meanwhile.
  Request request{sha, context, Preferences::numberOfContextLines(), requesterID, requester, false, 0};
  std::optional<std::vector<Delta>> cached =
      m_cache.value({sha, isStash(context), request.numberOfContextLines});
  request.waiting = !cached;
  {
    std::lock_guard lock(m_mutex);
    // Replaces the requester's previous entry, on a cache hit too, so that a late answer to the
    // earlier request is recognised as stale. The resend count starts again at 0.
    m_latestRequests.insert(requesterID, request);
  }
  if (!cached) {
    send(request);
    return;
  }
  std::weak_ptr<CommitDiffManager> weakSelf = weak_from_this();
  std::weak_ptr<CommitDiffRequester> weakRequester = requester;
  // Even a cached answer is delivered later, never from inside this call, so the caller sees the
  // same order as with an answer from the service.
  platform::DispatchQueue::main().async(
      [weakSelf, weakRequester, sha, context, diff = std::move(*cached)]() mutable {
        const auto self = weakSelf.lock();
        const auto waiting = weakRequester.lock();
        if (self && waiting) self->publish(sha, std::move(diff), context, waiting->commitRequesterID());
      });
}

void CommitDiffManager::send(const Request& request) {
  const std::shared_ptr<Repository> repository = m_owner.repository();
  if (!repository || !request.waiting) return;
  const QString repositoryPath = repository->url().toLocalFile();
  // Fetched before the lock below, since bookmarkData() takes the same non-recursive mutex.
  const std::optional<QByteArray> bookmark = bookmarkData();
  std::shared_ptr<CommitDiffHelperProtocol> helper;
  {
    std::lock_guard lock(m_mutex);
    // The copy keeps the helper alive through the call even if connect() replaces the member
    // meanwhile.
    helper = m_commitDiffHelper;
  }
  if (repositoryPath.isEmpty() || !bookmark || !helper) {
    // Nothing will answer: the requester learns so rather than waits.
    m_result.send(
        InternalCommitDiffResult(request.sha, {}, request.context, request.requesterID,
                                 DiffFailure(DiffFailure::Kind::other, request.sha, repositoryPath,
                                             QStringLiteral("the repository's folder cannot be reached"))));
    return;
  }
  // Read anew at each send, so a repeated request carries the window's present size, while its
  // context lines stay as first asked.
  const std::int64_t maxVisibleLineCount = m_owner.maxVisibleLineCount();
  helper->generateDeltas(repositoryPath, *bookmark, request.sha, request.requesterID,
                         isStash(request.context), rawValue(request.context), maxVisibleLineCount,
                         request.numberOfContextLines);
}

std::optional<QByteArray> CommitDiffManager::bookmarkData() {
  {
    std::lock_guard lock(m_mutex);
    if (m_bookmarkData) return m_bookmarkData;
  }
  const std::shared_ptr<Repository> repository = m_owner.repository();
  if (!repository) return std::nullopt;
  const std::optional<QUrl> commonDir = repository->commonDirURL();
  if (!commonDir) return std::nullopt;
  // Linked work trees share git's common directory with the main one, so starting there rather
  // than at the repository's own url leads to the main work tree.
  const std::optional<QUrl> workTree = enclosingRepositoryURL(*commonDir);
  if (!workTree) return std::nullopt;
  std::optional<QByteArray> data =
      platform::Bookmark::create(workTree->toLocalFile(), platform::Bookmark::kCreationMinimalBookmark);
  if (!data) return std::nullopt;
  // The mutex is not held while the bookmark is made. Two callers that both found none would each
  // make one, and the later store stays.
  std::lock_guard lock(m_mutex);
  m_bookmarkData = data;
  return data;
}

pid_t CommitDiffManager::serviceProcessIdentifier() const {
  std::lock_guard lock(m_mutex);
  return m_connection ? m_connection->processIdentifier() : 0;
}

void CommitDiffManager::handleDiff(const CommitDiffWrapper& commitDeltas) {
  const std::optional<DiffContext> context = diffContextFromRawValue(commitDeltas.diffContext());
  if (!context) return;
  // Besides testing for staleness, this supplies the context line count, which the answer does not
  // carry and the cache key needs.
  std::optional<std::int64_t> numberOfContextLines =
      latestRequestLines(commitDeltas.sha(), *context, commitDeltas.requesterID());
  // An answer to anything but the requester's latest request is stale.
  if (!numberOfContextLines) return;
  const CacheKey key{commitDeltas.sha(), commitDeltas.isStash(), *numberOfContextLines};
  // A failure is a complete answer: nothing more comes for the request.
  const bool isComplete = commitDeltas.failure() || commitDeltas.status() == DiffResolverStatus::full;
  std::optional<DiffFailure> failure = commitDeltas.failure();
  std::vector<Delta> diff;
  // A list cached under the key spares decoding the answer. A failure skips the lookup, so that it
  // is not published with the deltas of an earlier success.
  if (std::optional<std::vector<Delta>> cached = failure ? std::nullopt : m_cache.value(key)) {
    diff = std::move(*cached);
  } else if (!failure) {
    try {
      diff = sortedByDirectoryAndFilename(commitDeltas.deltas());
      // Partial lists stay out of the cache, because requestDeltas treats a hit as the complete
      // answer and sends nothing.
      if (isComplete) m_cache.insert(key, diff, lineCount(diff));
    } catch (const std::exception& error) {
      logError(nullptr, "Dropped a diff of %{public}@ that does not decode: %{public}@", commitDeltas.sha(),
               QString::fromUtf8(error.what()));
      failure = DiffFailure::of(error);
    }
  }
  // Published on the main queue: what the result reaches (a requester, and
  // whatever it owns) is only ever held, and so let go, there.
  std::weak_ptr<CommitDiffManager> weakSelf = weak_from_this();
  platform::DispatchQueue::main().async(
      [weakSelf, isComplete,
       result = InternalCommitDiffResult(commitDeltas.sha(), std::move(diff), *context,
                                         commitDeltas.requesterID(), std::move(failure))]() mutable {
        const auto self = weakSelf.lock();
        if (!self) return;
        // Checked again because the requester may have asked for something else while this block
        // was queued. If it asks for commit A and then B in that gap, A's answer passes the first
        // check and is dropped here.
        if (!self->latestRequestLines(result.commitSHA(), result.context(), result.requesterID())) return;
        // Ended before the send: if a subscriber asks for the same commit again while being
        // notified, that new request must not be marked as answered.
        if (isComplete) self->endWaiting(result.requesterID(), result.commitSHA());
        self->m_result.send(std::move(result));
      });
}

std::optional<std::int64_t> CommitDiffManager::latestRequestLines(const QString& sha, DiffContext context,
                                                                  const QUuid& requesterID) const {
  std::lock_guard lock(m_mutex);
  // The table holds one entry per requester, so after requests for commits A and B it knows only
  // B, and an answer for A yields none, as does an unknown requester.
  const auto latest = m_latestRequests.constFind(requesterID);
  if (latest == m_latestRequests.constEnd() || latest->sha != sha || latest->context != context)
    return std::nullopt;
  return latest->numberOfContextLines;
}

void CommitDiffManager::endWaiting(const QUuid& requesterID, const QString& sha) {
  std::lock_guard lock(m_mutex);
  const auto latest = m_latestRequests.find(requesterID);
  // The entry is marked, not erased, so the requester's latest request stays known. It goes when a
  // new request replaces it or a resend pass finds the requester gone.
  if (latest != m_latestRequests.end() && latest->sha == sha) latest->waiting = false;
}

void CommitDiffManager::publish(const QString& sha, std::vector<Delta> diff, DiffContext context,
                                const QUuid& requesterID) {
  m_result.send(InternalCommitDiffResult(sha, std::move(diff), context, requesterID));
}

// The service process went away; the connection starts a new one with the
// next message.
void CommitDiffManager::interrupted() {
  std::weak_ptr<CommitDiffManager> weakSelf = weak_from_this();
  // Moved to the main queue because resending reads the owner and may publish failures.
  platform::DispatchQueue::main().async([weakSelf] {
    if (const auto self = weakSelf.lock()) self->resendWaitingRequests();
  });
}

void CommitDiffManager::invalidated(const std::shared_ptr<xpc::Connection>& connection) {
  std::weak_ptr<CommitDiffManager> weakSelf = weak_from_this();
  std::weak_ptr<xpc::Connection> weakConnection = connection;
  platform::DispatchQueue::main().async([weakSelf, weakConnection] {
    const auto self = weakSelf.lock();
    if (!self) return;
    bool current = false;
    {
      std::lock_guard lock(self->m_mutex);
      const auto ended = weakConnection.lock();
      current = !ended || ended == self->m_connection;
    }
    // A connection that is still alive but no longer m_connection has already been replaced, so
    // its end calls for nothing.
    if (!current) return;
    // Comes before the resend, which would otherwise pick up the helper of the ended connection.
    // It takes m_mutex itself, hence the closed scope above.
    self->connect();
    self->resendWaitingRequests();
  });
}

void CommitDiffManager::resendWaitingRequests() {
  // Copies are gathered under the lock and handled after it, because send() locks m_mutex again
  // and published failures may lead subscribers back into this class.
  std::vector<Request> waiting;
  std::vector<std::pair<QUuid, Request>> givenUp;
  {
    std::lock_guard lock(m_mutex);
    for (auto request = m_latestRequests.begin(); request != m_latestRequests.end();) {
      // A requester that went away asks for nothing more.
      if (request->requester.expired()) {
        request = m_latestRequests.erase(request);
        continue;
      }
      if (request->waiting) {
        // A request that takes the service down each time is given up, and
        // its requester told so.
        if (request->resends >= kMaxResends) {
          givenUp.emplace_back(request.key(), *request);
          request->waiting = false;
        } else {
          ++request->resends;
          // Copied while waiting is still true, since send() returns at once for a request that is
          // not waiting.
          waiting.push_back(*request);
        }
      }
      ++request;
    }
  }
  for (const Request& request : waiting) send(request);
  for (const auto& [requesterID, request] : givenUp) {
    m_result.send(InternalCommitDiffResult(
        request.sha, {}, request.context, requesterID,
        DiffFailure(DiffFailure::Kind::serviceEnded, request.sha, QString(), serviceName())));
  }
}

bool CommitDiffManager::currentResultMatches(const QString& sha, const QUuid& requesterID) const {
  // One published value serves all requesters, so an answer to another requester is enough to make
  // this false.
  const std::optional<InternalCommitDiffResult> current = m_result.value();
  return current && current->commitSHA() == sha && current->requesterID() == requesterID;
}

void CommitDiffManager::completeTruncatedDelta(const Delta& delta, const OID& commitOID, DiffContext context,
                                               const std::shared_ptr<CommitDiffRequester>& requester) {
  if (!requester || !delta.isTruncated()) return;
  const QString sha = commitOID.rawValue();
  const QUuid requesterID = requester->commitRequesterID();
  // Works on one copy of the result, so the list searched below is the very one whose commit and
  // requester were checked.
  const std::optional<InternalCommitDiffResult> current = m_result.value();
  if (!current || current->commitSHA() != sha || current->requesterID() != requesterID) return;
  const auto& list = current->diff();
  // Delta equality includes truncation, so a delta already replaced by its complete form is no
  // longer found and is not diffed again.
  const auto found = std::find(list.begin(), list.end(), delta);
  if (found == list.end()) return;
  // The position tells finishCompletion what to replace: for the third delta of five it is 2, and
  // the other four stay as they are.
  const std::size_t index = std::size_t(found - list.begin());
  QStringList paths;
  // Both sides are named because a renamed file has a different path on each; a side that is
  // absent adds none.
  if (delta.oldFile) paths << delta.oldFile->path;
  if (delta.newFile) paths << delta.newFile->path;
  if (paths.isEmpty()) return;

  const DeltaKey key = delta.deltaKey();
  {
    std::lock_guard lock(m_mutex);
    if (m_deltasBeingUntruncated.contains(key)) return;
    // From here on the paths lead to finishCompletion, which removes the key. A return without it
    // would block this delta from being completed again.
    m_deltasBeingUntruncated.insert(key);
  }
  std::shared_ptr<Repository> repository = m_owner.repository();
  if (!repository) return finishCompletion(key, sha, requesterID, context, index, std::nullopt);

  // The diff is built off the main thread; the result is checked and set
  // back on it.
  std::weak_ptr<CommitDiffManager> weakSelf = weak_from_this();
  QThreadPool::globalInstance()->start(
      [weakSelf, repository, commitOID, context, paths, key, sha, requesterID, index] {
        std::optional<Delta> completed;
        try {
          const std::optional<Commit> commit =
              repository->withLock([&] { return repository->lookupCommit(commitOID); });
          if (commit) {
            if (const std::shared_ptr<Diff> diff =
                    commitDiff(commit->wrap(isStash(context)), false, paths, true)) {
              const std::shared_ptr<const std::vector<Delta>> deltas = diff->sharedDeltas();
              // Takes the first delta of the diff limited to these paths; an empty diff leaves the
              // result unset, so the list stays as it was.
              if (!deltas->empty()) completed = deltas->front();
            }
          }
        } catch (const std::exception&) {
          // An exception must not leave the pool task, and the block below still has to run to
          // release the key.
          completed.reset();
        }
        platform::DispatchQueue::main().async(
            [weakSelf, key, sha, requesterID, context, index, completed = std::move(completed)]() mutable {
              if (const auto self = weakSelf.lock()) {
                self->finishCompletion(key, sha, requesterID, context, index, std::move(completed));
              }
            });
      });
}

void CommitDiffManager::finishCompletion(const DeltaKey& key, const QString& sha, const QUuid& requesterID,
                                         DiffContext context, std::size_t index,
                                         std::optional<Delta> completed) {
  // Tested again because another result may have been published while the diff was being built.
  if (completed && currentResultMatches(sha, requesterID)) {
    std::vector<Delta> diff = m_result.value()->diff();
    // The same commit may have been published again with a shorter list: index 4 has no place in a
    // list of three, and the completion is then discarded.
    if (index < diff.size()) {
      diff[index] = std::move(*completed);
      publish(sha, std::move(diff), context, requesterID);
    }
  }
  // Locked only after publishing, so subscribers run without the mutex. The key is removed whether
  // or not a delta was completed.
  std::lock_guard lock(m_mutex);
  m_deltasBeingUntruncated.remove(key);
}

}  // namespace vantry
