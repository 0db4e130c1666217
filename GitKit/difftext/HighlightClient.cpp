#include "GitKit/difftext/HighlightClient.h"

#include "Utilities/Logging.h"
#include "platform/Log.h"
#include "platform/xpc/Connection.h"
#include "tokens/ChromawellProtocol.h"
#include "tokens/VantryHighlightClientProtocol.h"

#include <QUuid>

namespace vantry {

namespace {

const platform::Logger& highlightLog() {
  static const platform::Logger logger(QStringLiteral("com.quendar.vantry"), QStringLiteral("default"));
  return logger;
}

QString newId() { return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(); }

// The connection's own handlers note an interruption or the end; only a
// request that could not be sent is a fault of ours.
void logSendError(const xpc::ConnectionError& error) {
  if (error.kind == xpc::ConnectionError::Kind::unencodable) {
    logError(&highlightLog(), "Highlight request not sent: %{public}@", error.description);
  } else {
    logDebug(&highlightLog(), "Highlight request: %{public}@", error.description);
  }
}

}  // namespace

// The object exported on the connection; it only passes results on.
class HighlightClient::Receiver : public VantryHighlightClientProtocol {
 public:
  explicit Receiver(std::weak_ptr<HighlightClient*> client) : m_client(std::move(client)) {}
  void handleTokens(const HighlightTokensWrapper& result) override {
    // Called on the connection's queue while the client may be going away.
    if (const auto client = m_client.lock(); client && *client) (*client)->deliver(result);
  }
  void handleReply(const QString& requesterId, HighlightReply reply) override {
    if (const auto client = m_client.lock(); client && *client)
      (*client)->deliver(requesterId, std::move(reply));
  }

 private:
  std::weak_ptr<HighlightClient*> m_client;
};

HighlightClient& HighlightClient::shared() {
  if (HighlightClient* installed = Installation::installed()) return *installed;
  // A process whose main() installs none (a test's) keeps this one to its end.
  static HighlightClient* client = new HighlightClient(kServiceName);
  return *client;
}

HighlightClient::HighlightClient(QString serviceName)
    : m_serviceName(std::move(serviceName)),
      m_queue(QStringLiteral("com.quendar.vantry.HighlightClient")),
      m_self(std::make_shared<HighlightClient*>(this)) {
  // Replies are read one at a time: the service answers two panes' texts
  // at about the same moment, and reading both at once would hold both
  // replies' bytes and runs together.
  m_readers.setMaxThreadCount(1);
}

HighlightClient::~HighlightClient() {
  m_queue.sync([this] {
    *m_self = nullptr;
    if (m_connection) m_connection->invalidate();
  });
}

const std::shared_ptr<xpc::Connection>& HighlightClient::connection() {
  std::shared_ptr<xpc::Connection>& connection = m_connection;
  if (connection) return connection;
  connection = xpc::Connection::toService(m_serviceName);
  connection->setExportedInterface(
      VantryHighlightClientProtocol::exportedInterface(std::make_shared<Receiver>(m_self)));
  connection->setInterruptionHandler([] { highlightLog().debug("Highlight service interrupted"); });
  connection->setInvalidationHandler([] { highlightLog().debug("Highlight service invalidated"); });
  connection->resume();
  return connection;
}

void HighlightClient::prepare() {
  m_queue.async([this] { connection()->activate(); });
}

void HighlightClient::requestTokens(const QString& text, const QString& requesterId,
                                    const std::optional<QString>& lexerName,
                                    const std::optional<QString>& filename, Handler handler) {
  m_queue.async([this, text, requesterId, lexerName, filename, handler = std::move(handler)]() mutable {
    const auto proxy = ChromawellProtocol::remoteObjectProxy(connection(), logSendError);
    const QString requestId = newId();
    m_handlers[requesterId] = Entry{requestId, std::move(handler)};
    proxy->requestTokens(text, requesterId, requestId, lexerName, filename);
  });
}

void HighlightClient::cancelRequests(const QString& requesterId) {
  m_queue.async([this, requesterId] {
    // A requester that never asked has nothing to cancel: no service is
    // started only to be told so (panes going away at exit did that).
    const auto found = m_handlers.find(requesterId);
    if (found == m_handlers.end()) return;
    m_handlers.erase(found);
    ChromawellProtocol::remoteObjectProxy(connection(), logSendError)->cancelRequest(requesterId);
  });
}

void HighlightClient::deliver(const HighlightTokensWrapper& wrapper) {
  m_queue.async([this, wrapper] {
    // The bytes as they came are many times the size of the reply's runs:
    // they go before the handler keeps the reply.
    handOn(
        wrapper.requesterId(), [wrapper = std::optional(wrapper)]() mutable -> std::optional<HighlightReply> {
          try {
            return wrapper->reply();
          } catch (const std::exception& error) {
            logError(&highlightLog(), "Undecodable highlight result, the text stays uncoloured: %{public}@",
                     QString::fromUtf8(error.what()));
            return std::nullopt;
          }
        });
  });
}

void HighlightClient::deliver(const QString& requesterId, HighlightReply reply) {
  m_queue.async([this, requesterId, reply = std::move(reply)] {
    handOn(requesterId, [reply]() -> std::optional<HighlightReply> { return reply; });
  });
}

void HighlightClient::handOn(const QString& requesterId,
                             std::function<std::optional<HighlightReply>()> read) {
  const auto found = m_handlers.find(requesterId);
  if (found == m_handlers.end()) return;
  Entry entry = found->second;
  // Reading the reply and the callback leave the client's queue free.
  m_readers.start([entry = std::move(entry), read = std::move(read)]() mutable {
    std::optional<HighlightReply> reply = read();
    read = {};
    // A reply that does not decode cannot say which request it answers: the
    // latest one is answered without colours rather than left waiting.
    if (!reply) {
      entry.handler(HighlightReply(HighlightResultWithID{entry.requestId, {}}));
      return;
    }
    if (reply->id() != entry.requestId || reply->runCount() == 0) return;
    entry.handler(std::move(*reply));
  });
}

void HighlightClient::sync(const std::function<void()>& work) { m_queue.sync(work); }

std::vector<pid_t> HighlightClient::serviceProcessIdentifiers() {
  std::vector<pid_t> pids;
  m_queue.sync([&] {
    if (const pid_t pid = m_connection ? m_connection->processIdentifier() : 0) pids.push_back(pid);
  });
  return pids;
}

}  // namespace vantry
