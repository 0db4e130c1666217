/*
 * Accepts connections on the hand-off socket, reads one request line from each and writes back the
 * handler's reply, followed by the outcome where one was promised. listen() sets up the socket and
 * a notifier, which drives acceptConnections(); each descriptor then goes to adopt(), and the
 * socket's signals lead on to readRequest(). The handler is called straight from the event loop,
 * so one that blocks holds up the other connections. The "answered" property on a socket, shared
 * by readRequest() and the request timer, marks that its request has been taken.
 */
#include "handoff/HandoffListener.h"

#include "handoff/HandoffConnection.h"
#include "handoff/HandoffError.h"
#include "handoff/PrivateFolder.h"

#include <QFile>
#include <QLocalSocket>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>
#include <QVariant>

#include <cerrno>
#include <cstring>
#include <memory>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace vantry {

namespace {
// 1,048,576 bytes: the most that is buffered while waiting for a line to end, and the most that is
// read as one line.
constexpr qsizetype kMaximumRequestSize = 1 << 20;
// How long accepting pauses when the system has no memory or descriptors to
// give even after the spare one was given up; short, as requests wait.
constexpr std::chrono::milliseconds kAcceptRetryDelay{100};

// Asks the kernel for the peer's credentials instead of relying on anything the peer sends. A
// failed query counts as another user.
bool isOwnUser(int fd) {
  ucred peer{};
  socklen_t length = sizeof peer;
  return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0 && peer.uid == ::getuid();
}

QString errnoText(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

// Gives -1 on failure; the callers store that as "no spare" and carry on.
int openSpare() { return ::open("/dev/null", O_RDONLY | O_CLOEXEC); }

// On Linux an accepted socket does not inherit the listening socket's flags, so both are asked for
// again here.
int acceptOne(int listeningFd) {
  return ::accept4(listeningFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
}
}  // namespace

HandoffListener::HandoffListener(ReportingHandler handler, QObject* parent)
    : QObject(parent), m_handler(std::move(handler)) {}

// Wraps the plain handler in a reporting one that ignores the report, so that readRequest() has
// one kind of handler to call.
HandoffListener::HandoffListener(Handler handler, QObject* parent)
    : HandoffListener([handler = std::move(handler)](const HandoffRequest& request,
                                                     const OutcomeReport&) { return handler(request); },
                      parent) {}

// A negative descriptor means listen() never succeeded, so there is nothing to undo. The notifier
// goes before the descriptor it watches is closed. The file at the path is unlinked only if its
// device and inode still match those noted in listen(), as the path may by now belong to another
// listener.
HandoffListener::~HandoffListener() {
  if (m_listeningFd < 0) return;
  delete m_notifier;
  ::close(m_listeningFd);
  if (m_spareFd >= 0) ::close(m_spareFd);
  const QByteArray path = QFile::encodeName(socketPath());
  struct stat status {};
  if (m_socketFile && ::lstat(path.constData(), &status) == 0 &&
      std::pair(status.st_dev, status.st_ino) == *m_socketFile)
    ::unlink(path.constData());
}

QString HandoffListener::socketPath() const { return HandoffConnection::socketPath(); }

// Does nothing when already listening. The members are set after the last system call that can
// throw, so a failed call leaves m_listeningFd at -1 and listen() may be called again.
void HandoffListener::listen() {
  if (m_listeningFd >= 0) return;
  PrivateFolder::ensure();
  const QString path = socketPath();
  const QByteArray encoded = QFile::encodeName(path);
  // bind fails on a path that exists, so a stale file has to go first, while a file with a live
  // listener behind it must stay.
  switch (HandoffConnection::listenerState()) {
    case HandoffConnection::ListenerState::listening:
      throw HandoffError(QStringLiteral("Another Vantry already listens on %1").arg(path));
    case HandoffConnection::ListenerState::stale:
      ::unlink(encoded.constData());
      break;
    case HandoffConnection::ListenerState::absent:
      break;
  }

  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The comparison keeps one byte for the terminating zero: with Linux's 108-byte sun_path, 107
  // bytes fit and 108 are refused. The zero itself comes from the value-initialised address.
  if (size_t(encoded.size()) >= sizeof address.sun_path)
    throw HandoffError(QStringLiteral("The hand-off socket path is too long: %1").arg(path));
  std::memcpy(address.sun_path, encoded.constData(), size_t(encoded.size()));
  // Non-blocking, because acceptConnections() keeps accepting until EAGAIN; a blocking socket
  // would hang the thread there once the queue is empty.
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) throw HandoffError(QStringLiteral("Could not listen on %1: %2").arg(path, errnoText(errno)));
  struct stat status {};
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
      ::chmod(encoded.constData(), S_IRUSR | S_IWUSR) != 0 || ::listen(fd, SOMAXCONN) != 0 ||
      ::lstat(encoded.constData(), &status) != 0) {
    // Kept before close, which may overwrite errno.
    const int error = errno;
    ::close(fd);
    throw HandoffError(QStringLiteral("Could not listen on %1: %2").arg(path, errnoText(error)));
  }
  m_listeningFd = fd;
  m_socketFile = std::pair(status.st_dev, status.st_ino);
  m_spareFd = openSpare();
  m_notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
  connect(m_notifier, &QSocketNotifier::activated, this, &HandoffListener::acceptConnections);
}

// Empties the whole queue on each activation. EAGAIN is the normal end; an interrupted call or a
// connection that died while queued is passed over, and a shortage leads to refusing one
// connection or to a pause.
void HandoffListener::acceptConnections() {
  for (;;) {
    const int fd = acceptOne(m_listeningFd);
    if (fd >= 0) {
      adopt(fd);
      continue;
    }
    switch (errno) {
      case EAGAIN:
        return;
      case EINTR:
      case ECONNABORTED:
      case EPROTO:
        continue;
      case EMFILE:
      case ENFILE:
        // accept fails for want of a descriptor before it looks at the
        // queue: only taking one off tells whether any waits.
        switch (refuseOneConnection()) {
          case Refusal::refused:
            continue;
          case Refusal::noneWaiting:
            return;
          case Refusal::failed:
            pauseAccepting();
            return;
        }
        return;
      default:
        // Out of memory or buffers: the queue keeps the connection for later.
        pauseAccepting();
        return;
    }
  }
}

// Closing the spare frees one descriptor number, which accept can then use for the connection to
// be dropped. If the spare cannot be reopened the answer is failed even when a connection was
// taken, because the next shortage could not be handled this way.
HandoffListener::Refusal HandoffListener::refuseOneConnection() {
  if (m_spareFd < 0) return Refusal::failed;
  ::close(m_spareFd);
  const int fd = acceptOne(m_listeningFd);
  // Saved at once, since the close and open below may change errno before it is compared.
  const int error = errno;
  if (fd >= 0) ::close(fd);
  m_spareFd = openSpare();
  if (m_spareFd < 0) return Refusal::failed;
  if (fd >= 0) return Refusal::refused;
  return error == EAGAIN ? Refusal::noneWaiting : Refusal::failed;
}

// A waiting connection keeps the listening socket readable, so an enabled notifier would fire over
// and over without progress. The timer has this object as its context and is dropped if the
// listener is destroyed during the pause.
void HandoffListener::pauseAccepting() {
  m_notifier->setEnabled(false);
  QTimer::singleShot(kAcceptRetryDelay, this, [this] {
    if (m_spareFd < 0) m_spareFd = openSpare();
    m_notifier->setEnabled(true);
    acceptConnections();
  });
}

// Owns `fd` until setSocketDescriptor succeeds, and so closes it on both early returns; after that
// the QLocalSocket owns it.
void HandoffListener::adopt(int fd) {
  if (!isOwnUser(fd)) {
    ::close(fd);
    return;
  }
  auto* socket = new QLocalSocket(this);
  if (!socket->setSocketDescriptor(fd)) {
    ::close(fd);
    delete socket;
    return;
  }
  connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
  auto* timeout = new QTimer(socket);
  timeout->setSingleShot(true);
  // The timer is not stopped when a request arrives; it checks the property instead. An answered
  // connection therefore stays open past the timeout, which lets the tool notice when the
  // application ends.
  connect(timeout, &QTimer::timeout, socket, [socket] {
    if (socket->property("answered").toBool()) return;
    socket->abort();
    socket->deleteLater();
  });
  timeout->start(m_requestTimeout);
  connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readRequest(socket); });
  // Bytes buffered before readyRead was connected would not raise the signal for this handler, so
  // they are looked at here.
  if (socket->bytesAvailable() > 0) readRequest(socket);
}

// Called for each arrival of data, so a request may come in pieces: without a full line it returns
// and waits for more. Whatever follows the first line is read and thrown away, which keeps the
// buffer from growing.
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
  // Set before the handler is called: if the handler runs an event loop, the request timer must
  // not abort this socket and further data must not start a second request.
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
  // Shared because the handler may keep a copy of the report and call it long after this function
  // has returned. The QPointer inside turns null when the socket is deleted, and a late report
  // then sends nothing.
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
  // A refusal has no outcome to follow, and a tool that did not ask would not expect a second
  // line.
  if (reply.status != 0 || !exchange->wanted) reply.outcomeFollows = false;
  socket->write(reply.encode());
  socket->flush();
  exchange->accepted = true;
  // Example: the handler reports status 1 while still running, so the outcome is held; the tool
  // first gets status 0 with outcomeFollows, then the line with status 1. If the request was
  // refused, the held outcome is dropped.
  if (reply.outcomeFollows && exchange->held) exchange->send(*exchange->held);
}

}  // namespace vantry
