#pragma once

#include "platform/DispatchQueue.h"
#include "platform/SharedInstance.h"
#include "tokens/HighlightReply.h"
#include "tokens/HighlightTokensWrapper.h"

#include <QString>
#include <QThreadPool>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include <sys/types.h>

namespace xpc {
class Connection;
}

namespace vantry {

// The application's one client of the highlighting service. It owns the
// connections (each made on the first request that goes to it), remembers
// the latest request of each requester, and hands each result to that
// request's callback, dropping results of older requests, of unknown
// requesters and results without tokens. A result that does not decode is
// logged and answers the requester's latest request without tokens, so
// that its text shows uncoloured instead of waiting.
//
// One service process takes every requester's texts: a second one would
// hold its own interpreter and libraries again, which is most of what a
// service holds. The service lexes two panes' large texts side by side in
// processes forked from it, which share those.
//
// Its own state lives on a private serial queue; callbacks run on the
// shared thread pool, never on the main thread, in no promised order.
class HighlightClient {
 public:
  // The reply is the handler's own, read from the bytes it came in, which
  // are let go before the handler runs; a handler keeps it only until it
  // is applied.
  using Handler = std::function<void(HighlightReply reply)>;

  // The highlighting service the application talks to.
  static inline const QString kServiceName = QStringLiteral("com.quendar.vantry.Chromawell");
  // Makes a client the process-wide one while it lives: the application's
  // main() installs the one it owns, which ends, with its connection and
  // its queue, before the application does.
  using Installation = platform::SharedInstance<HighlightClient>;
  // The installed client, else one of kServiceName made on first use.
  static HighlightClient& shared();
  explicit HighlightClient(QString serviceName);
  ~HighlightClient();
  HighlightClient(const HighlightClient&) = delete;
  HighlightClient& operator=(const HighlightClient&) = delete;

  // Starts the service process ahead of the first request, so that its
  // interpreter comes up while the caller's texts are still being read.
  void prepare();
  // Replaces the requester's outstanding request; its entry is stored
  // before the message leaves, so the answer always finds it.
  void requestTokens(const QString& text, const QString& requesterId, const std::optional<QString>& lexerName,
                     const std::optional<QString>& filename, Handler handler);
  // Asks the service to drop the requester's job, when it has one. The
  // requester is gone, so its entry goes too and a late result finds no
  // callback.
  void cancelRequests(const QString& requesterId);
  // A result as the service sent it; callable from any thread.
  void deliver(const HighlightTokensWrapper& wrapper);
  // The same, already read as it arrived.
  void deliver(const QString& requesterId, HighlightReply reply);

  // Runs `work` after everything queued on the client so far; for tests.
  void sync(const std::function<void()>& work);
  // The service process that has taken this client's connection, if any,
  // after everything queued so far; for tests, which must tell it from
  // other clients' services in the same process.
  std::vector<pid_t> serviceProcessIdentifiers();

 private:
  struct Entry {
    QString requestId;
    Handler handler;
  };
  class Receiver;

  // On m_queue: the connection, made when there is none.
  const std::shared_ptr<xpc::Connection>& connection();
  // On m_queue: runs `read` and hands its reply to the requester's handler,
  // on the pool; none from `read` hands on the latest request's reply
  // without tokens.
  void handOn(const QString& requesterId, std::function<std::optional<HighlightReply>()> read);

  QString m_serviceName;
  // The client's own, not the global pool: a reply can arrive while the
  // process ends and the global pool is already destroyed. Declared before
  // m_queue so that it outlives the queue's last hand-on.
  QThreadPool m_readers;
  platform::DispatchQueue m_queue;
  std::shared_ptr<xpc::Connection> m_connection;
  std::map<QString, Entry> m_handlers;
  // Cleared when the client goes, so a result arriving late is dropped.
  std::shared_ptr<HighlightClient*> m_self;
};

}  // namespace vantry
