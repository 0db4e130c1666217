#pragma once

#include "GitCore/diff/CommitDiffHandler.h"
#include "GitCore/diff/CommitDiffHelperProtocol.h"
#include "platform/CancellationToken.h"

#include <QHash>
#include <QUuid>

#include <cstdint>
#include <memory>
#include <mutex>

namespace vantry {

class BookmarkWrapper;

// The exported object of one connection to the commit-diff service. Each
// request runs as a task on the shared thread pool and answers once or
// twice through the application's `CommitDiffHandler`: first the diff cut
// to the visible lines, then, only when that was cut, the whole diff. A
// newer request of the same requester cancels the older one's task.
//
// It holds its connection strongly and the connection holds it through its
// exported interface; the connection lets go of the interface when it ends.
class CommitDiffHelper final : public CommitDiffHelperProtocol,
                               public std::enable_shared_from_this<CommitDiffHelper> {
 public:
  // The line count of a second (whole) reply.
  static constexpr std::int64_t kFullPopulatedLineCount = INT64_MAX;

  // Returns at once.
  void generateDeltas(const QString& repositoryPath, const QByteArray& bookmarkData, const QString& sha,
                      const QUuid& requesterID, bool isStash, const QString& context,
                      std::int64_t maxVisibleLineCount, std::int64_t numberOfContextLines) override;

  void setConnection(std::shared_ptr<xpc::Connection> connection) { m_connection = std::move(connection); }
  const std::shared_ptr<xpc::Connection>& connection() const { return m_connection; }

  // The application's handler on the connection; none without a connection.
  std::shared_ptr<CommitDiffHandler> remoteHandler() const;

 private:
  struct Request {
    QString repositoryPath;
    QString sha;
    QUuid requesterID;
    bool isStash;
    QString context;
    std::int64_t maxVisibleLineCount;
    std::int64_t numberOfContextLines;
  };
  struct Task {
    std::uint64_t serial;
    platform::CancellationToken token;
  };

  // The request task, on a pool thread.
  static void run(const std::weak_ptr<CommitDiffHelper>& weakSelf, const Request& request,
                  const platform::CancellationToken& token);
  // Builds a reply and sends it; false when it could not be built, which
  // sends the failure instead.
  static bool reply(const std::weak_ptr<CommitDiffHelper>& weakSelf, const Request& request,
                    const std::vector<Delta>& deltas, std::int64_t populatedLineCount,
                    DiffResolverStatus status, const platform::CancellationToken& token);
  // Sends the answer that the request failed, unless it was cancelled.
  static void replyFailure(const std::weak_ptr<CommitDiffHelper>& weakSelf, const Request& request,
                           const DiffFailure& failure, const platform::CancellationToken& token);
  void ended(const QUuid& requesterID, std::uint64_t task);

  std::shared_ptr<xpc::Connection> m_connection;
  std::mutex m_mutex;
  QHash<QUuid, Task> m_requesterIDToTask;  // the latest request of each requester, while it runs
  std::uint64_t m_nextTask = 1;
};

}  // namespace vantry
