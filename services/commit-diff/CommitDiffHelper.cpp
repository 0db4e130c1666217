/*
 * Runs each diff request on Qt's global thread pool and sends the outcome to the handler at the
 * other end of the connection. A request is entered in a table under the mutex, cancels the one it
 * replaces, and is taken out again when its task ends. The task asks the shared resolver for a
 * first answer and, if that was cut, for the rest. It holds the helper only weakly, so once the
 * helper is gone replies are dropped. The token is tested before a reply is sent, so a replaced
 * request normally falls silent.
 */
#include "services/commit-diff/CommitDiffHelper.h"

#include "Utilities/BookmarkWrapper.h"
#include "Utilities/Logging.h"
#include "services/commit-diff/CommitDiffResolver.h"
#include "services/common/RestingMemory.h"

#include <QThreadPool>

#include <utility>

namespace vantry {

void CommitDiffHelper::generateDeltas(const QString& repositoryPath, const QByteArray& bookmarkData,
                                      const QString& sha, const QUuid& requesterID, bool isStash,
                                      const QString& context, std::int64_t maxVisibleLineCount,
                                      std::int64_t numberOfContextLines) {
  // The task keeps the bookmark, and with it the scoped access, until it ends.
  std::shared_ptr<BookmarkWrapper> bookmark = BookmarkWrapper::create(bookmarkData);
  Task task{0, platform::CancellationToken()};
  {
    std::lock_guard lock(m_mutex);
    if (const auto older = m_requesterIDToTask.constFind(requesterID);
        older != m_requesterIDToTask.constEnd()) {
      // Cancels through a copy, since the iterator gives only const access; copies of a token
      // stand for the same cancellation.
      platform::CancellationToken(older->token).cancel();
    }
    // The serial tells apart requests of one requester. If 7 is replaced by 8, the end of 7 finds
    // serial 8 in the table and leaves the entry alone.
    task.serial = m_nextTask++;
    m_requesterIDToTask.insert(requesterID, task);
  }
  Request request{repositoryPath,      sha, requesterID, isStash, context, maxVisibleLineCount,
                  numberOfContextLines};
  std::weak_ptr<CommitDiffHelper> weakSelf = weak_from_this();
  QThreadPool::globalInstance()->start([weakSelf, request = std::move(request), task, bookmark] {
    if (bookmark) bookmark->justifyCapture();
    run(weakSelf, request, task.token);
    // Reached after a cancelled run as well, since run() simply returns then.
    if (const auto self = weakSelf.lock()) self->ended(request.requesterID, task.serial);
  });
}

void CommitDiffHelper::run(const std::weak_ptr<CommitDiffHelper>& weakSelf, const Request& request,
                           const platform::CancellationToken& token) {
  // Makes the token current on this thread, where the resolver tests it before it starts a
  // computation.
  const platform::CancellationToken::Scope cancellation(token);
  std::optional<CommitDiffResolver::Answer> answer = CommitDiffResolver::shared().deltas(
      request.repositoryPath, request.sha, request.requesterID, request.isStash, request.maxVisibleLineCount,
      request.numberOfContextLines);
  if (!answer || token.isCancelled()) return;
  if (answer->failure) return replyFailure(weakSelf, request, *answer->failure, token);
  // These refer into `answer->first`, so they must be used before it is moved into whole() below.
  const auto& [deltas, lineCount, status] = answer->first;
  if (!reply(weakSelf, request, deltas, lineCount, status, token)) return;
  // `cutFrom` is set only when the first answer was cut; otherwise that answer was already the
  // whole diff.
  if (token.isCancelled() || !answer->cutFrom) return;
  // The first part is sent: the whole goes on from its deltas.
  CommitDiffResolver::shared().whole(
      request.repositoryPath, request.sha, request.requesterID, request.isStash, request.numberOfContextLines,
      answer->cutFrom, std::move(answer->first),
      [&](const std::vector<Delta>& whole) {
        if (!token.isCancelled())
          reply(weakSelf, request, whole, kFullPopulatedLineCount, DiffResolverStatus::full, token);
      },
      [&](const DiffFailure& failure) { replyFailure(weakSelf, request, failure, token); });
}

bool CommitDiffHelper::reply(const std::weak_ptr<CommitDiffHelper>& weakSelf, const Request& request,
                             const std::vector<Delta>& deltas, std::int64_t populatedLineCount,
                             DiffResolverStatus status, const platform::CancellationToken& token) {
  // An optional, so that building may throw inside the try while sending stays outside it. A
  // failed build sends a failure, and the false result keeps run() from going on to the whole
  // diff.
  std::optional<CommitDiffWrapper> wrapper;
  try {
    wrapper.emplace(request.sha, request.requesterID, request.isStash, request.context, deltas,
                    populatedLineCount, status);
  } catch (const std::exception& error) {
    logError(nullptr, "Failed to encode the diff of %{public}@: %{public}@", request.sha,
             QString::fromUtf8(error.what()));
    replyFailure(weakSelf, request, DiffFailure::of(error), token);
    return false;
  }
  // Tested again because the request may have been replaced while the reply was being built.
  if (token.isCancelled()) return false;
  if (const auto self = weakSelf.lock()) {
    if (const auto handler = self->remoteHandler()) handler->handleDiff(*wrapper);
  }
  // Tells that the reply was built, not that it arrived: run() goes on even when the helper or its
  // handler is gone.
  return true;
}

void CommitDiffHelper::replyFailure(const std::weak_ptr<CommitDiffHelper>& weakSelf, const Request& request,
                                    const DiffFailure& failure, const platform::CancellationToken& token) {
  if (token.isCancelled()) return;
  const CommitDiffWrapper wrapper =
      CommitDiffWrapper::failed(request.sha, request.requesterID, request.isStash, request.context, failure);
  if (const auto self = weakSelf.lock()) {
    if (const auto handler = self->remoteHandler()) handler->handleDiff(wrapper);
  }
}

void CommitDiffHelper::ended(const QUuid& requesterID, std::uint64_t task) {
  {
    // Held only for the table; the memory call below runs after it is released.
    std::lock_guard lock(m_mutex);
    // A newer request of the requester keeps its entry.
    const auto entry = m_requesterIDToTask.constFind(requesterID);
    if (entry != m_requesterIDToTask.constEnd() && entry->serial == task) m_requesterIDToTask.erase(entry);
  }
  // The heap keeps what a request freed for the next one while requests
  // follow each other; once they stop, it goes back.
  RestingMemory::answered();
}

std::shared_ptr<CommitDiffHandler> CommitDiffHelper::remoteHandler() const {
  if (!m_connection) return nullptr;
  // The error callback captures nothing, so it doesn't depend on the helper's lifetime.
  return CommitDiffHandler::remoteObjectProxy(m_connection, [](const xpc::ConnectionError& error) {
    logError(nullptr, "Failed to establish remote commit diff handler: %{public}@", error.description);
  });
}

}  // namespace vantry
