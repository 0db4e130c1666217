#include "handoff/HandoffListener.h"

#include "handoff/HandoffConnection.h"
#include "handoff/HandoffError.h"
#include "handoff/PrivateFolder.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QVariant>

#include <memory>

#include <sys/socket.h>
#include <unistd.h>

namespace vantry {

namespace {
constexpr qsizetype kMaximumRequestSize = 1 << 20;

bool isOwnUser(const QLocalSocket* socket) {
  ucred peer{};
  socklen_t length = sizeof peer;
  return ::getsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0 &&
         peer.uid == ::getuid();
}
}  // namespace

HandoffListener::HandoffListener(ReportingHandler handler, QObject* parent)
    : QObject(parent), m_handler(std::move(handler)), m_server(new QLocalServer(this)) {
  m_server->setSocketOptions(QLocalServer::UserAccessOption);
  connect(m_server, &QLocalServer::newConnection, this, &HandoffListener::acceptConnections);
}

HandoffListener::HandoffListener(Handler handler, QObject* parent)
    : HandoffListener([handler = std::move(handler)](const HandoffRequest& request,
                                                     const OutcomeReport&) { return handler(request); },
                      parent) {}

HandoffListener::~HandoffListener() = default;

QString HandoffListener::socketPath() const { return HandoffConnection::socketPath(); }

void HandoffListener::listen() {
  PrivateFolder::ensure();
  const QString path = socketPath();
  QLocalSocket probe;
  probe.connectToServer(path);
  if (probe.waitForConnected(1000)) {
    throw HandoffError(QStringLiteral("Another Vantry already listens on %1").arg(path));
  }
  QLocalServer::removeServer(path);
  if (!m_server->listen(path)) {
    throw HandoffError(QStringLiteral("Could not listen on %1: %2").arg(path, m_server->errorString()));
  }
}

void HandoffListener::acceptConnections() {
  while (QLocalSocket* socket = m_server->nextPendingConnection()) {
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    if (!isOwnUser(socket)) {
      socket->abort();
      continue;
    }
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readRequest(socket); });
    if (socket->bytesAvailable() > 0) readRequest(socket);
  }
}

void HandoffListener::readRequest(QLocalSocket* socket) {
  if (socket->property("answered").toBool()) {
    socket->readAll();
    return;
  }
  if (!socket->canReadLine()) {
    if (socket->bytesAvailable() > kMaximumRequestSize) socket->abort();
    return;
  }
  const QByteArray line = socket->readLine(kMaximumRequestSize);
  socket->setProperty("answered", true);
  const auto request = HandoffRequest::decode(line);
  if (!request) {
    socket->write(HandoffReply{1, QStringLiteral("Vantry could not read the request")}.encode());
    socket->flush();
    return;
  }

  // The outcome may be known while the handler still runs; it is held back
  // until the acceptance has gone out, and sent at most once.
  struct Exchange {
    QPointer<QLocalSocket> socket;
    bool wanted = false;
    bool accepted = false;
    bool reported = false;
    std::optional<HandoffReply> held;

    void send(const HandoffReply& outcome) {
      if (!socket || socket->state() != QLocalSocket::ConnectedState) return;
      socket->write(HandoffReply{outcome.status, outcome.error}.encode());
      socket->flush();
    }
  };
  auto exchange = std::make_shared<Exchange>();
  exchange->socket = socket;
  exchange->wanted = request->awaitsOutcome;
  const OutcomeReport report = [exchange](const HandoffReply& outcome) {
    if (!exchange->wanted || exchange->reported) return;
    exchange->reported = true;
    if (exchange->accepted) {
      exchange->send(outcome);
    } else {
      exchange->held = outcome;
    }
  };

  HandoffReply reply = m_handler(*request, report);
  if (reply.status != 0 || !exchange->wanted) reply.outcomeFollows = false;
  socket->write(reply.encode());
  socket->flush();
  exchange->accepted = true;
  if (reply.outcomeFollows && exchange->held) exchange->send(*exchange->held);
}

}  // namespace vantry
