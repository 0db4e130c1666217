#pragma once

#include "GitCore/diff/CommitDiffHandler.h"
#include "GitCore/diff/CommitDiffHelperProtocol.h"
#include "GitCore/diff/CommitDiffResult.h"
#include "GitCore/diff/DeltaKey.h"
#include "GitCore/diff/DiffContext.h"
#include "GitCore/git/OID.h"
#include "Utilities/CostLimitedCache.h"
#include "platform/Published.h"
#include "platform/xpc/Connection.h"

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>
#include <QUuid>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace vantry {

class Repository;

// An object that asks for commit diffs. Its id is fixed for its lifetime;
// every request sends it and every answer carries it back.
class CommitDiffRequester {
 public:
  virtual ~CommitDiffRequester() = default;
  virtual QUuid commitRequesterID() const = 0;
};

// The application's client of the commit-diff service, one per repository
// controller. It asks the service for the deltas of commits and stashes,
// receives the answers it exports on the same connection, keeps complete
// answers in a small cache, publishes the latest answer and hands each
// requester only the answers to its own latest request. It also completes,
// in this process, a single delta that an answer left truncated.
//
// Requests and completions are made on the main thread. Answers arrive on
// the connection's queue, where they are decoded; every result, answer,
// failure, cache hit or completed delta, is published on the main queue.
//
// When the service goes away (interruption) or the connection ends
// (invalidation), the requests still waiting for a complete answer are sent
// again, at most kMaxResends times each, over a rebuilt connection when the
// old one has ended; after that their requesters get the failure. A
// failure the service answers ends its request, as a complete answer does.
class CommitDiffManager final : public CommitDiffHandler,
                                public std::enable_shared_from_this<CommitDiffManager> {
 public:
  // What the client reads of the repository controller that owns it, each
  // time it needs it, on the thread that asks.
  struct Owner {
    // The owner's repository; null once it is closed or the owner is gone.
    std::function<std::shared_ptr<Repository>()> repository;
    // The diff lines that fit the owner's window.
    std::function<std::int64_t()> maxVisibleLineCount;
  };

  static constexpr std::int64_t kCacheTotalCostLimit = 6000;  // diff lines
  static constexpr std::size_t kCacheCountLimit = 1000;
  static constexpr int kMaxResends = 2;

  static const QString& serviceName();  // "com.quendar.Patchloom"

  // Makes the connection and resumes it; the service starts with the first
  // request.
  static std::shared_ptr<CommitDiffManager> make(Owner owner);
  // The same for a repository controller, held weakly: its repository, and
  // its delegate's visible line count (0 without a delegate). A template, so
  // that the diff layer never names the layer above it.
  template <class Controller>
  static std::shared_ptr<CommitDiffManager> make(const std::shared_ptr<Controller>& controller) {
    const std::weak_ptr<Controller> weak = controller;
    return make(Owner{[weak]() -> std::shared_ptr<Repository> {
                        const auto owner = weak.lock();
                        return owner ? owner->repository() : nullptr;
                      },
                      [weak]() -> std::int64_t {
                        const auto owner = weak.lock();
                        const auto delegate = owner ? owner->delegate() : nullptr;
                        return delegate ? delegate->maxVisibleLineCount() : 0;
                      }});
  }
  ~CommitDiffManager() override;
  CommitDiffManager(const CommitDiffManager&) = delete;
  CommitDiffManager& operator=(const CommitDiffManager&) = delete;

  // The published results that answer `requester` (held weakly): the
  // current one on subscription, then each later one, on the main thread.
  // Nothing passes once the requester is gone.
  platform::Publisher<InternalCommitDiffResult> resultPublisher(
      const std::shared_ptr<CommitDiffRequester>& requester) const;

  // Asks for the deltas of the commit `sha`. A cached complete answer is
  // published on the main queue and nothing is sent; otherwise the request
  // goes to the service with the controller's visible line count and the
  // user's context lines. Without controller or repository nothing is
  // sent; without bookmark or connection the failure is published.
  void requestDeltas(const QString& sha, DiffContext context,
                     const std::shared_ptr<CommitDiffRequester>& requester);

  // Completes the displayed `delta` of the current result, when it is
  // truncated and the result belongs to `commitOID` and `requester`: its
  // paths are diffed in this process off the main thread and the new
  // result is published on the main queue. Anything that no longer matches
  // changes nothing.
  void completeTruncatedDelta(const Delta& delta, const OID& commitOID, DiffContext context,
                              const std::shared_ptr<CommitDiffRequester>& requester);

  // An answer of the service, on the connection's queue.
  void handleDiff(const CommitDiffWrapper& commitDeltas) override;

  // A minimal bookmark of the repository's main work tree, made on first
  // use; none (and tried again next time) when it cannot be made.
  std::optional<QByteArray> bookmarkData();

  std::optional<InternalCommitDiffResult> result() const { return m_result.value(); }
  // The service process of the current connection, or 0 while none runs.
  pid_t serviceProcessIdentifier() const;

 private:
  struct CacheKey {
    QString sha;
    bool isStash = false;
    std::int64_t numberOfContextLines = 0;
    friend bool operator==(const CacheKey&, const CacheKey&) = default;
    friend size_t qHash(const CacheKey& key, size_t seed = 0) {
      return qHashMulti(seed, key.sha, key.isStash, key.numberOfContextLines);
    }
  };
  // The latest request of one requester. The requester is held weakly: an
  // answer arrives on the connection's thread, which must never be the one
  // to let a requester go (a document, destroyed on its own thread).
  struct Request {
    QString sha;
    DiffContext context = DiffContext::commit;
    std::int64_t numberOfContextLines = 0;
    QUuid requesterID;
    std::weak_ptr<CommitDiffRequester> requester;
    bool waiting = false;  // for a complete answer
    int resends = 0;
  };

  explicit CommitDiffManager(Owner owner);

  void connect();
  void send(const Request& request);
  void interrupted();
  void invalidated(const std::shared_ptr<xpc::Connection>& connection);
  void resendWaitingRequests();
  void publish(const QString& sha, std::vector<Delta> diff, DiffContext context, const QUuid& requesterID);
  bool currentResultMatches(const QString& sha, const QUuid& requesterID) const;
  // The context lines of the requester's latest request when it is the one
  // for `sha` and `context`; none for a stale answer.
  std::optional<std::int64_t> latestRequestLines(const QString& sha, DiffContext context,
                                                 const QUuid& requesterID) const;
  // The request for `sha`, if it is still the requester's latest, has its
  // complete answer.
  void endWaiting(const QUuid& requesterID, const QString& sha);
  void finishCompletion(const DeltaKey& key, const QString& sha, const QUuid& requesterID,
                        DiffContext context, std::size_t index, std::optional<Delta> completed);

  const Owner m_owner;
  CostLimitedCache<CacheKey, std::vector<Delta>> m_cache;
  platform::Published<std::optional<InternalCommitDiffResult>> m_result{std::nullopt};

  mutable std::mutex m_mutex;
  std::shared_ptr<xpc::Connection> m_connection;
  std::shared_ptr<CommitDiffHelperProtocol> m_commitDiffHelper;
  QHash<QUuid, Request> m_latestRequests;
  std::optional<QByteArray> m_bookmarkData;
  QSet<DeltaKey> m_deltasBeingUntruncated;
};

}  // namespace vantry
