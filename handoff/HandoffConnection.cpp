/*
 * Hands a request to the running application over a Unix socket in the private folder, starting
 * the application first if nobody listens. send connects, writes the encoded request and reads one
 * reply line for acceptance and, if wanted and announced, a second for the outcome. The returned
 * connection stays open, so that the caller can use waitForClose to learn when the application
 * lets go of it. Failures along the way are thrown as HandoffError, and waits are measured against
 * a steady clock.
 */
#include "handoff/HandoffConnection.h"

#include "handoff/HandoffError.h"
#include "handoff/PrivateFolder.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QThread>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace vantry {

namespace {

using Clock = std::chrono::steady_clock;

QString errnoText(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

// Owns a file descriptor and closes it on scope exit, so the throwing paths below do not leak
// sockets. release gives up ownership and leaves -1, which the destructor skips.
class Descriptor {
 public:
  explicit Descriptor(int fd = -1) : m_fd(fd) {}
  ~Descriptor() {
    if (m_fd >= 0) ::close(m_fd);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return m_fd; }
  int release() { return std::exchange(m_fd, -1); }

 private:
  int m_fd;
};

enum class ConnectResult { connected, nobodyListens };

sockaddr_un socketAddress(const QByteArray& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // An equal length is refused as well, because one byte must remain for the terminating zero that
  // the zero-initialised struct provides. With the 108 bytes Linux has here, the longest path is
  // 107 bytes.
  if (size_t(path.size()) >= sizeof address.sun_path) {
    throw HandoffError(
        QStringLiteral("The hand-off socket path is too long: %1").arg(QFile::decodeName(path)));
  }
  std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
  return address;
}

// Connects `socket` to the hand-off socket; only the two answers that mean
// "no application is running" are not errors.
ConnectResult connectTo(const Descriptor& socket, const QByteArray& path) {
  const sockaddr_un address = socketAddress(path);
  if (::connect(socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
    return ConnectResult::connected;
  }
  // ENOENT means there is no socket file; ECONNREFUSED means the file is there but no process
  // listens on it.
  if (errno == ENOENT || errno == ECONNREFUSED) return ConnectResult::nobodyListens;
  throw HandoffError(QStringLiteral("Could not connect to Vantry: %1").arg(errnoText(errno)));
}

// Returns a connected descriptor that the caller must close, or -1 when nobody listens, which send
// takes as the cue to start the application or to keep waiting. Anything else throws.
int tryConnect(const QByteArray& path) {
  Descriptor socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (socket.get() < 0)
    throw HandoffError(QStringLiteral("Could not open a socket: %1").arg(errnoText(errno)));
  if (connectTo(socket, path) == ConnectResult::nobodyListens) return -1;
  ucred peer{};
  socklen_t length = sizeof peer;
  // The kernel supplies the user id of the other end. It is checked before the descriptor is
  // handed out, so no request bytes go to another user's process.
  if (::getsockopt(socket.get(), SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 || peer.uid != ::getuid()) {
    throw HandoffError(QStringLiteral("The hand-off socket belongs to another user"));
  }
  return socket.release();
}

void startApplication(const std::optional<QString>& application) {
  if (!application || application->isEmpty()) {
    throw HandoffError(QStringLiteral("Vantry is not running and could not be found; set VANTRY_HOME"));
  }
  // The application outlives the git command that may have run the tool:
  // it must not inherit that command's repository or configuration.
  static const char* const kRepositoryVariables[] = {"GIT_ALTERNATE_OBJECT_DIRECTORIES",
                                                     "GIT_CONFIG",
                                                     "GIT_CONFIG_PARAMETERS",
                                                     "GIT_CONFIG_COUNT",
                                                     "GIT_OBJECT_DIRECTORY",
                                                     "GIT_DIR",
                                                     "GIT_WORK_TREE",
                                                     "GIT_IMPLICIT_WORK_TREE",
                                                     "GIT_GRAFT_FILE",
                                                     "GIT_INDEX_FILE",
                                                     "GIT_NO_REPLACE_OBJECTS",
                                                     "GIT_REPLACE_REF_BASE",
                                                     "GIT_PREFIX",
                                                     "GIT_INTERNAL_SUPER_PREFIX",
                                                     "GIT_SHALLOW_FILE",
                                                     "GIT_COMMON_DIR"};
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  for (const char* name : kRepositoryVariables) environment.remove(QString::fromLatin1(name));
  QProcess process;
  process.setProgram(*application);
  process.setProcessEnvironment(environment);
  // Keeps the application from holding on to the directory the tool was run in.
  process.setWorkingDirectory(QDir::rootPath());
  // The application must not keep the tool's terminal or pipes open; a program reading the tool's
  // output would otherwise wait for the application to end.
  process.setStandardInputFile(QProcess::nullDevice());
  process.setStandardOutputFile(QProcess::nullDevice());
  process.setStandardErrorFile(QProcess::nullDevice());
  // Out of the terminal's process group, so that the user's Ctrl-C in the
  // git command does not end the application.
  process.setChildProcessModifier([] { ::setsid(); });
  // Success only means that the process was started, not that it listens yet, so send goes on
  // trying to connect.
  if (!process.startDetached()) {
    throw HandoffError(QStringLiteral("Could not start %1: %2").arg(*application, process.errorString()));
  }
}

// The kernel may take only part of the data. If 3000 of 5000 bytes are accepted, the next round
// sends the remaining 2000 from offset 3000.
void writeAll(int fd, const QByteArray& bytes) {
  qsizetype written = 0;
  while (written < bytes.size()) {
    // MSG_NOSIGNAL turns a closed connection into an error that can be thrown, instead of a
    // SIGPIPE that would end the tool.
    const ssize_t n = ::send(fd, bytes.constData() + written, size_t(bytes.size() - written), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0)
      throw HandoffError(QStringLiteral("Could not send the request to Vantry: %1").arg(errnoText(errno)));
    written += n;
  }
}

}  // namespace

QString HandoffConnection::socketPath() { return PrivateFolder::path() + QStringLiteral("/handoff"); }

// Looks without sending a request: the probe is closed on return, so a listener sees a connection
// that ends without data.
HandoffConnection::ListenerState HandoffConnection::listenerState() {
  const sockaddr_un address = socketAddress(QFile::encodeName(socketPath()));
  // Non-blocking, because connecting to a listener with a full queue would otherwise wait.
  Descriptor probe(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (probe.get() < 0)
    throw HandoffError(QStringLiteral("Could not open a socket: %1").arg(errnoText(errno)));
  if (::connect(probe.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0)
    return ListenerState::listening;
  switch (errno) {
    case EAGAIN:  // the listener's queue is full
      return ListenerState::listening;
    case ECONNREFUSED:
      // The socket file is left over without a listener. Every other error, a missing file
      // included, counts as absent.
      return ListenerState::stale;
    default:
      return ListenerState::absent;
  }
}

std::unique_ptr<HandoffConnection> HandoffConnection::send(const std::optional<QString>& application,
                                                           const HandoffRequest& request,
                                                           std::chrono::milliseconds startTimeout) {
  PrivateFolder::ensure();
  const QByteArray path = QFile::encodeName(socketPath());
  int fd = tryConnect(path);
  if (fd < 0) {
    startApplication(application);
    const auto deadline = Clock::now() + startTimeout;
    // The deadline is checked after a failed attempt, so there is at least one attempt after the
    // start even with a zero timeout. An error other than "nobody listens" ends the wait at once.
    while ((fd = tryConnect(path)) < 0) {
      if (Clock::now() >= deadline) throw HandoffError(QStringLiteral("Vantry did not start in time"));
      QThread::msleep(50);
    }
  }
  // From here the connection object owns the descriptor and closes it if a later step throws.
  std::unique_ptr<HandoffConnection> connection(new HandoffConnection(fd));
  writeAll(fd, request.encode());
  const HandoffReply reply = connection->readReply(
      kReplyTimeout, QStringLiteral("Vantry closed the connection before accepting the request"),
      QStringLiteral("Vantry did not accept the request in time"));
  if (reply.status != 0) {
    throw HandoffError(reply.error.isEmpty() ? QStringLiteral("Vantry refused the request") : reply.error);
  }
  // Both conditions are needed: reading a second reply that the application has not announced
  // would wait until the timeout or the close.
  if (request.awaitsOutcome && reply.outcomeFollows) {
    const HandoffReply outcome = connection->readReply(
        kOutcomeTimeout, QStringLiteral("Vantry ended before it had opened the request"),
        QStringLiteral("Vantry did not open the request in time"));
    if (outcome.status != 0) {
      throw HandoffError(outcome.error.isEmpty() ? QStringLiteral("Vantry could not open the request")
                                                 : outcome.error);
    }
  }
  return connection;
}

// Returns one line and keeps any bytes after it in m_received. If both replies arrive in a single
// read, the first call returns the first line and the next call finds the second without polling.
HandoffReply HandoffConnection::readReply(std::chrono::milliseconds timeout, const QString& closed,
                                          const QString& late) {
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    const qsizetype end = m_received.indexOf('\n');
    if (end >= 0) {
      const auto reply = HandoffReply::decode(m_received.left(end));
      // The line is removed before its validity is checked, so it is never read twice.
      m_received.remove(0, end + 1);
      if (!reply) throw HandoffError(QStringLiteral("Vantry sent an invalid reply"));
      return *reply;
    }
    // Limits a line that does not end. The check runs between reads of at most 4096 bytes, so the
    // buffer can exceed the limit by no more than one read.
    if (m_received.size() > 65536) throw HandoffError(QStringLiteral("Vantry sent an invalid reply"));
    // Rounded up: a wait of under a millisecond left still looks once.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    // The deadline is fixed at the start, so data that trickles in does not extend it.
    if (left.count() <= 0) throw HandoffError(late);
    pollfd entry{m_fd, POLLIN, 0};
    // poll takes an int of milliseconds; long waits go round in steps.
    const int ready = ::poll(&entry, 1, int(std::min<long long>(left.count(), 3600 * 1000)));
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) throw HandoffError(closed);
    // Only this step ran out; the next round checks the real deadline.
    if (ready == 0) continue;
    char buffer[4096];
    const ssize_t n = ::recv(m_fd, buffer, sizeof buffer, 0);
    if (n < 0 && errno == EINTR) continue;
    // Zero means that the other end closed. An unfinished line in the buffer is not treated as a
    // reply.
    if (n <= 0) throw HandoffError(closed);
    m_received.append(buffer, n);
  }
}

HandoffConnection::~HandoffConnection() { ::close(m_fd); }

// True once the other end has closed or the connection has failed, false when time runs out. A
// zero timeout returns false without looking.
bool HandoffConnection::waitForClose(std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    // Rounded up: a wait of under a millisecond left still looks once.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return false;
    pollfd entry{m_fd, POLLIN | POLLRDHUP, 0};
    // poll takes an int of milliseconds; long waits go round in steps.
    const int step = int(std::min<long long>(left.count(), 3600 * 1000));
    const int ready = ::poll(&entry, 1, step);
    if (ready < 0 && errno != EINTR) return true;
    // Covers both a step that ran out and an interrupted poll; the remaining time is worked out
    // again.
    if (ready <= 0) continue;
    char buffer[256];
    // Data that arrives is read and dropped, since unread bytes would make poll return at once
    // each time. MSG_DONTWAIT keeps recv from blocking past the deadline if nothing is there after
    // all.
    const ssize_t n = ::recv(m_fd, buffer, sizeof buffer, MSG_DONTWAIT);
    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) return true;
  }
}

}  // namespace vantry
