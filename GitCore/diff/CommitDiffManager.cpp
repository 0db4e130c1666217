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
  manager->connect();
  return manager;
}

CommitDiffManager::CommitDiffManager(Owner owner)
    : m_owner(std::move(owner)), m_cache(kCacheTotalCostLimit, kCacheCountLimit) {}

CommitDiffManager::~CommitDiffManager() = default;

void CommitDiffManager::connect() {
  auto connection = xpc::Connection::toService(serviceName());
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
  connection->resume();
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
  return platform::Publisher<InternalCommitDiffResult>([source, weakRequester](Callback callback) {
    return source.subscribe([weakRequester, callback = std::move(callback)](
                                const std::optional<InternalCommitDiffResult>& value) {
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
  Request request{sha, context, Preferences::numberOfContextLines(), requester, 0};
  std::optional<std::vector<Delta>> cached =
      m_cache.value({sha, isStash(context), request.numberOfContextLines});
  if (cached) request.waitingRequester.reset();
  {
    std::lock_guard lock(m_mutex);
    m_latestRequests.insert(requesterID, request);
  }
  if (!cached) {
    send(request);
    return;
  }
  std::weak_ptr<CommitDiffManager> weakSelf = weak_from_this();
  std::weak_ptr<CommitDiffRequester> weakRequester = requester;
  platform::DispatchQueue::main().async(
      [weakSelf, weakRequester, sha, context, diff = std::move(*cached)]() mutable {
        const auto self = weakSelf.lock();
        const auto waiting = weakRequester.lock();
        if (self && waiting) self->publish(sha, std::move(diff), context, waiting->commitRequesterID());
      });
}

void CommitDiffManager::send(const Request& request) {
  const std::shared_ptr<Repository> repository = m_owner.repository();
  if (!repository || !request.waitingRequester) return;
  const QString repositoryPath = repository->url().toLocalFile();
  const std::optional<QByteArray> bookmark = bookmarkData();
  std::shared_ptr<CommitDiffHelperProtocol> helper;
  {
    std::lock_guard lock(m_mutex);
    helper = m_commitDiffHelper;
  }
  if (repositoryPath.isEmpty() || !bookmark || !helper) return;
  const std::int64_t maxVisibleLineCount = m_owner.maxVisibleLineCount();
  helper->generateDeltas(repositoryPath, *bookmark, request.sha,
                         request.waitingRequester->commitRequesterID(), isStash(request.context),
                         rawValue(request.context), maxVisibleLineCount, request.numberOfContextLines);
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
  const std::optional<QUrl> workTree = enclosingRepositoryURL(*commonDir);
  if (!workTree) return std::nullopt;
  std::optional<QByteArray> data =
      platform::Bookmark::create(workTree->toLocalFile(), platform::Bookmark::kCreationMinimalBookmark);
  if (!data) return std::nullopt;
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
  std::int64_t numberOfContextLines = 0;
  {
    // An answer to anything but the requester's latest request is stale.
    std::lock_guard lock(m_mutex);
    const auto latest = m_latestRequests.constFind(commitDeltas.requesterID());
    if (latest == m_latestRequests.constEnd() || latest->sha != commitDeltas.sha() ||
        latest->context != *context) {
      return;
    }
    numberOfContextLines = latest->numberOfContextLines;
  }
  const CacheKey key{commitDeltas.sha(), commitDeltas.isStash(), numberOfContextLines};
  const bool isComplete = commitDeltas.status() == DiffResolverStatus::full;
  std::vector<Delta> diff;
  if (std::optional<std::vector<Delta>> cached = m_cache.value(key)) {
    diff = std::move(*cached);
  } else {
    try {
      diff = sortedByDirectoryAndFilename(commitDeltas.deltas());
    } catch (const std::exception&) {
      return;
    }
    if (isComplete) m_cache.insert(key, diff, lineCount(diff));
  }
  if (isComplete) {
    std::lock_guard lock(m_mutex);
    const auto latest = m_latestRequests.find(commitDeltas.requesterID());
    if (latest != m_latestRequests.end() && latest->sha == commitDeltas.sha())
      latest->waitingRequester.reset();
  }
  publish(commitDeltas.sha(), std::move(diff), *context, commitDeltas.requesterID());
}

void CommitDiffManager::publish(const QString& sha, std::vector<Delta> diff, DiffContext context,
                                const QUuid& requesterID) {
  m_result.send(InternalCommitDiffResult(sha, std::move(diff), context, requesterID));
}

// The service process went away; the connection starts a new one with the
// next message.
void CommitDiffManager::interrupted() {
  std::weak_ptr<CommitDiffManager> weakSelf = weak_from_this();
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
    if (!current) return;
    self->connect();
    self->resendWaitingRequests();
  });
}

void CommitDiffManager::resendWaitingRequests() {
  std::vector<Request> waiting;
  {
    std::lock_guard lock(m_mutex);
    for (Request& request : m_latestRequests) {
      // A request that takes the service down each time is given up.
      if (!request.waitingRequester || request.resends >= kMaxResends) continue;
      ++request.resends;
      waiting.push_back(request);
    }
  }
  for (const Request& request : waiting) send(request);
}

bool CommitDiffManager::currentResultMatches(const QString& sha, const QUuid& requesterID) const {
  const std::optional<InternalCommitDiffResult> current = m_result.value();
  return current && current->commitSHA() == sha && current->requesterID() == requesterID;
}

void CommitDiffManager::completeTruncatedDelta(const Delta& delta, const OID& commitOID, DiffContext context,
                                               const std::shared_ptr<CommitDiffRequester>& requester) {
  if (!requester || !delta.isTruncated()) return;
  const QString sha = commitOID.rawValue();
  const QUuid requesterID = requester->commitRequesterID();
  const std::optional<InternalCommitDiffResult> current = m_result.value();
  if (!current || current->commitSHA() != sha || current->requesterID() != requesterID) return;
  const auto& list = current->diff();
  const auto found = std::find(list.begin(), list.end(), delta);
  if (found == list.end()) return;
  const std::size_t index = std::size_t(found - list.begin());
  QStringList paths;
  if (delta.oldFile) paths << delta.oldFile->path;
  if (delta.newFile) paths << delta.newFile->path;
  if (paths.isEmpty()) return;

  const DeltaKey key = delta.deltaKey();
  {
    std::lock_guard lock(m_mutex);
    if (m_deltasBeingUntruncated.contains(key)) return;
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
              if (!deltas->empty()) completed = deltas->front();
            }
          }
        } catch (const std::exception&) {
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
  if (completed && currentResultMatches(sha, requesterID)) {
    std::vector<Delta> diff = m_result.value()->diff();
    if (index < diff.size()) {
      diff[index] = std::move(*completed);
      publish(sha, std::move(diff), context, requesterID);
    }
  }
  std::lock_guard lock(m_mutex);
  m_deltasBeingUntruncated.remove(key);
}

}  // namespace vantry
