/*
 * Tests how a command-line tool hands documents to a running application over a Unix socket. The
 * first tests cover the text form of requests and replies, including keys that may be absent. The
 * others connect HandoffConnection::send to a HandoffListener: the listener answers from the main
 * thread's event loop while send blocks, so send runs on a second thread through offMainThread.
 * Raw sockets play the peers that say nothing, stop halfway or leave a dead socket file. A
 * HandoffSandbox comes first in each test that touches the socket.
 */
#include "handoff/HandoffConnection.h"
#include "handoff/HandoffError.h"
#include "handoff/HandoffListener.h"
#include "handoff/PrivateFolder.h"
#include "tests/Handoff/HandoffTestSupport.h"
#include "tests/common/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstring>
#include <future>
#include <vector>

#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace std::chrono_literals;
using namespace vantry;
using namespace vantry::test;

namespace {

// Runs `work` off the main thread while the main thread serves the listener.
template <class F>
auto offMainThread(F work) {
  // The launch policy matters: a deferred task would never become ready and the pump would run out
  // its 10 seconds. After a timeout the failure is recorded, but `get` still waits for the work to
  // end. `get` also rethrows what `work` threw, so callers that expect a HandoffError catch it
  // inside `work`.
  auto future = std::async(std::launch::async, std::move(work));
  EXPECT_TRUE(pumpMainUntil([&] { return future.wait_for(0ms) == std::future_status::ready; }, 10s));
  return future.get();
}

// A raw connection to the hand-off socket that sends nothing by itself;
// -1 when no descriptor is left for it.
int idleConnection(const QString& path) {
  // The connection is complete once the kernel has queued it, before the listener accepts, so this
  // can run on the main thread while nothing is being served.
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const QByteArray encoded = QFile::encodeName(path);
  // The path must be shorter than `sun_path`, which is 108 bytes on Linux; the zeroed struct
  // supplies the ending null byte.
  std::memcpy(address.sun_path, encoded.constData(), size_t(encoded.size()));
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Whether the other end has closed `fd` (or reset it).
bool closedByPeer(int fd) {
  // The zero timeout makes this a look, not a wait: nothing to read means still open. Otherwise
  // `recv` returns 0 after a close and -1 after a reset. Peeking leaves data in place, so a peer
  // that wrote and then closed counts as open until someone reads it.
  pollfd entry{fd, POLLIN, 0};
  if (::poll(&entry, 1, 0) <= 0) return false;
  char byte;
  return ::recv(fd, &byte, 1, MSG_DONTWAIT | MSG_PEEK) <= 0;
}

// Gives the highest number rather than a count, because RLIMIT_NOFILE bounds descriptor numbers.
// QDir::System is needed to list sockets and pipes, whose entries do not point to regular files.
int highestOpenDescriptor() {
  int highest = 0;
  for (const QString& name : QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System))
    highest = std::max(highest, name.toInt());
  return highest;
}

TEST(HandoffRequest, RoundTrip) {
  // The second name holds a line feed, which also ends a request, so it has to be escaped; the
  // single '\n' counted below is the terminator. The address has a double slash and an escaped '&'
  // that must both come back unchanged.
  const HandoffRequest request{{QStringLiteral("/a b"), QStringLiteral("/ü\n")},
                               QUrl(QStringLiteral("https://h/diff//r?x=%26"), QUrl::StrictMode)};
  const QByteArray line = request.encode();
  EXPECT_EQ(line.count('\n'), 1);
  EXPECT_EQ(HandoffRequest::decode(line), request);
  EXPECT_FALSE(HandoffRequest::decode("{\"documents\":[1]}").has_value());
  EXPECT_FALSE(HandoffRequest::decode("nonsense").has_value());
}

// A start of the application with nothing to open asks for its windows.
TEST(HandoffRequest, ReopenIsWrittenOnlyWhenSet) {
  HandoffRequest request;
  EXPECT_EQ(request.encode(), "{\"documents\":[]}\n") << "what an older application reads";
  request.reopen = true;
  EXPECT_EQ(request.encode(), "{\"documents\":[],\"reopen\":true}\n");
  EXPECT_EQ(HandoffRequest::decode(request.encode()), request);
  EXPECT_EQ(HandoffRequest::decode("{\"documents\":[]}"), HandoffRequest{});
  // A value of the wrong type rejects the whole request instead of reading as false.
  EXPECT_FALSE(HandoffRequest::decode("{\"documents\":[],\"reopen\":\"yes\"}").has_value());
}

// The activation token and the starting display travel only when there is
// one: a request from an older tool, without the key, still reads, as one
// without them.
TEST(HandoffRequest, TheActivationTokenAndTheDisplayAreOptionalOnTheWire) {
  struct Case {
    const char* key;
    // A pointer to member lets both keys go through the same steps.
    QString HandoffRequest::*field;
    QString value;
  };
  const std::vector<Case> cases = {
      {"activationToken", &HandoffRequest::activationToken, QStringLiteral("kwin-1234_TIME5678")},
      {"display", &HandoffRequest::display, QStringLiteral("xcb :69")},
  };
  for (const Case& entry : cases) {
    SCOPED_TRACE(entry.key);
    HandoffRequest request{{QStringLiteral("/a")}, std::nullopt};
    EXPECT_EQ(request.encode(), "{\"documents\":[\"/a\"]}\n");
    request.*entry.field = entry.value;
    EXPECT_EQ(HandoffRequest::decode(request.encode()), request);
    EXPECT_EQ(*HandoffRequest::decode("{\"documents\":[\"/a\"]}").*entry.field, QString());
    // Builds, for example, {"documents":[],"display":7}, a number where text belongs.
    EXPECT_FALSE(
        HandoffRequest::decode(QByteArray("{\"documents\":[],\"") + entry.key + "\":7}").has_value());
  }
}

// Tools and applications of different builds meet on one socket: the keys
// that ask for and promise an outcome appear only when set, and their
// absence reads as "no".
TEST(HandoffRequest, OutcomeKeysAreWrittenOnlyWhenSet) {
  HandoffRequest request{{QStringLiteral("/a")}, std::nullopt};
  EXPECT_EQ(request.encode(), "{\"documents\":[\"/a\"]}\n");
  request.awaitsOutcome = true;
  EXPECT_EQ(HandoffRequest::decode(request.encode()), request);
  EXPECT_FALSE(HandoffRequest::decode("{\"documents\":[],\"awaitsOutcome\":1}").has_value());

  struct Case {
    const char* name;
    QByteArray line;
    int status;
    QString error;
    bool outcomeFollows;
  };
  // The keys stand in alphabetical order because the reply is encoded again and compared byte for
  // byte with the line it came from.
  const std::vector<Case> cases = {
      {"an older acceptance", "{\"status\":0}", 0, QString(), false},
      {"an acceptance with an outcome to come", "{\"outcomeFollows\":true,\"status\":0}", 0, QString(), true},
      {"a failed outcome", "{\"error\":\"no\",\"status\":1}", 1, QStringLiteral("no"), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto reply = HandoffReply::decode(c.line);
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ(reply->status, c.status);
    EXPECT_EQ(reply->error, c.error);
    EXPECT_EQ(reply->outcomeFollows, c.outcomeFollows);
    EXPECT_EQ(reply->encode(), c.line + '\n');
  }
}

TEST(HandoffConnection, DeliversRequestsAndReportsRefusalAndEnd) {
  HandoffSandbox sandbox;
  // The handler runs on the main thread, which also reads this vector, so no lock is needed.
  std::vector<HandoffRequest> received;
  auto listener = std::make_unique<HandoffListener>([&](const HandoffRequest& request) {
    received.push_back(request);
    return request.documents.contains(QStringLiteral("/refused"))
               ? HandoffReply{1, QStringLiteral("no thanks")}
               : HandoffReply{};
  });
  listener->listen();
  // The first listener holds the socket, so a second one must fail and not take it over.
  EXPECT_THROW(HandoffListener([](const HandoffRequest&) { return HandoffReply{}; }).listen(), HandoffError)
      << "a second listener";

  // The connection is kept for the rest of the test, because its closing is how a tool learns that
  // the application has ended.
  auto connection = offMainThread([] {
    return HandoffConnection::send(std::nullopt, HandoffRequest{{QStringLiteral("/doc")}, std::nullopt});
  });
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].documents, QStringList{QStringLiteral("/doc")});

  // The error text is taken on the worker thread and returned as a value; an empty string means
  // that nothing was thrown.
  const QString error = offMainThread([]() -> QString {
    try {
      HandoffConnection::send(std::nullopt, HandoffRequest{{QStringLiteral("/refused")}, std::nullopt});
    } catch (const HandoffError& e) {
      return e.description();
    }
    return QString();
  });
  EXPECT_EQ(error, QStringLiteral("no thanks"));

  // The refused request was served after this one: a close of this one
  // would have reached it by now.
  EXPECT_FALSE(connection->waitForClose(1ms)) << "the listener keeps the connection";
  listener.reset();
  EXPECT_TRUE(pumpMainUntil([&] { return connection->waitForClose(1ms); }, 2s))
      << "the application's end closes it";

  EXPECT_THROW(HandoffConnection::send(std::nullopt, HandoffRequest{}), HandoffError)
      << "nothing listens and nothing can be started";
}

TEST(HandoffConnection, WaitsForThePromisedOutcome) {
  HandoffSandbox sandbox;
  // Declared before it is assigned so that the handler can refer to it and end the listener from
  // within.
  std::unique_ptr<HandoffListener> listener;
  listener = std::make_unique<HandoffListener>(
      [&](const HandoffRequest& request, const HandoffListener::OutcomeReport& report) {
        const QString document = request.documents.value(0);
        if (document == QLatin1String("/opens later")) {
          // The lambda copies `report`, since it runs 50 ms later, when the handler's parameters
          // are gone.
          QTimer::singleShot(50ms, [report] { report({}); });
        } else if (document == QLatin1String("/fails later")) {
          QTimer::singleShot(50ms, [report] { report({1, QStringLiteral("could not be opened")}); });
        } else if (document == QLatin1String("/fails at once")) {
          // The outcome is known before the handler returns its acceptance, so the listener has to
          // hold it until the acceptance has gone out.
          report({1, QStringLiteral("could not be opened")});
        } else if (document == QLatin1String("/never")) {
          // Ends the listener from a timer, because a reset right here would destroy the handler
          // while it is running.
          QTimer::singleShot(50ms, [&listener] { listener.reset(); });
        }
        HandoffReply accepted;
        accepted.outcomeFollows = true;
        return accepted;
      });
  listener->listen();

  struct Case {
    const char* name;
    QString document;
    bool awaitsOutcome;
    QString error;  // empty: opened
  };
  // The case that ends the listener must stay last, as nothing answers after it. "/fails at once"
  // appears twice to show that only `awaitsOutcome` decides whether the failure reaches the tool.
  const std::vector<Case> cases = {
      {"opened after the acceptance", QStringLiteral("/opens later"), true, QString()},
      {"failed after the acceptance", QStringLiteral("/fails later"), true,
       QStringLiteral("could not be opened")},
      {"failed before the acceptance went out", QStringLiteral("/fails at once"), true,
       QStringLiteral("could not be opened")},
      {"a tool that does not ask is answered at once", QStringLiteral("/fails at once"), false, QString()},
      {"the application ends first", QStringLiteral("/never"), true,
       QStringLiteral("Vantry ended before it had opened the request")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HandoffRequest request{{c.document}, std::nullopt};
    request.awaitsOutcome = c.awaitsOutcome;
    const QString error = offMainThread([request]() -> QString {
      try {
        HandoffConnection::send(std::nullopt, request);
      } catch (const HandoffError& e) {
        return e.description();
      }
      return QString();
    });
    EXPECT_EQ(error, c.error);
  }
}

TEST(HandoffListener, RefusesWhatItCannotHoldAndKeepsListening) {
  HandoffSandbox sandbox;
  int handled = 0;
  HandoffListener listener([&](const HandoffRequest&) {
    ++handled;
    return HandoffReply{};
  });
  listener.listen();
  const QString path = listener.socketPath();

  // Idle connections fill every descriptor this process may hold, so that
  // the listener's own accept fails.
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
  rlimit lowered = saved;
  // The limit is one above the highest number allowed: with 10 as the highest open descriptor it
  // becomes 42, so numbers up to 41 can be used. That leaves few to fill. Only the soft limit
  // changes, which is why it can be raised again below.
  lowered.rlim_cur = rlim_t(highestOpenDescriptor() + 32);
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &lowered), 0);
  std::vector<int> idle;
  // Runs until no descriptor is left. The main thread serves nothing meanwhile, so the connections
  // wait in the listener's queue.
  for (int fd; (fd = idleConnection(path)) >= 0;) idle.push_back(fd);
  const bool refused = pumpMainUntil([&] { return std::ranges::all_of(idle, closedByPeer); }, 10s);
  // The descriptors are released and the limit restored before anything is asserted, since a test
  // that stopped earlier would leave the process starved for those after it. The check for an
  // empty list matters because `all_of` is true for one.
  for (int fd : idle) ::close(fd);
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &saved), 0);
  ASSERT_FALSE(idle.empty());
  EXPECT_TRUE(refused) << "the connections it could not hold were closed";

  EXPECT_TRUE(QFileInfo(path).exists()) << "the socket file stays";
  EXPECT_EQ(HandoffConnection::listenerState(), HandoffConnection::ListenerState::listening);
  offMainThread([] { HandoffConnection::send(std::nullopt, HandoffRequest{{QStringLiteral("/doc")}, {}}); });
  // The idle connections sent no request, so only "/doc" reached the handler.
  EXPECT_EQ(handled, 1);
}

TEST(HandoffListener, DropsConnectionsWithoutARequestAndKeepsAnsweredOnes) {
  HandoffSandbox sandbox;
  HandoffListener listener([](const HandoffRequest&) { return HandoffReply{}; });
  // Short enough for the test to sit it out; it has to be set before the two connections below
  // arrive.
  listener.setRequestTimeout(100ms);
  listener.listen();
  auto answered = offMainThread([] {
    return HandoffConnection::send(std::nullopt, HandoffRequest{{QStringLiteral("/doc")}, {}});
  });

  const int silent = idleConnection(listener.socketPath());
  const int unfinished = idleConnection(listener.socketPath());
  ASSERT_GE(silent, 0);
  ASSERT_GE(unfinished, 0);
  // A request that begins but lacks its end, to show that sending some bytes does not save a
  // connection from the timeout.
  const char partial[] = "{\"documents\":";
  ASSERT_EQ(::send(unfinished, partial, std::strlen(partial), MSG_NOSIGNAL), ssize_t(std::strlen(partial)));
  EXPECT_TRUE(pumpMainUntil([&] { return closedByPeer(silent) && closedByPeer(unfinished); }));
  ::close(silent);
  ::close(unfinished);
  // Both were dropped after the timeout, which the answered connection,
  // older than they, has outlived.
  EXPECT_FALSE(answered->waitForClose(0ms));
  EXPECT_TRUE(QFileInfo(listener.socketPath()).exists());
}

TEST(HandoffListener, ReplacesAStaleSocketFileAndRemovesItsOwnOnly) {
  HandoffSandbox sandbox;
  // `bind` creates the socket file but not the folder it lies in.
  PrivateFolder::ensure();
  const QString path = HandoffConnection::socketPath();
  {
    // A socket file that nothing listens on any more.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    // Closing a bound socket leaves its file on disk, which is the state an application leaves
    // when it dies without cleaning up.
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray encoded = QFile::encodeName(path);
    std::memcpy(address.sun_path, encoded.constData(), size_t(encoded.size()));
    ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ::close(fd);
  }
  EXPECT_EQ(HandoffConnection::listenerState(), HandoffConnection::ListenerState::stale);
  auto listener = std::make_unique<HandoffListener>([](const HandoffRequest&) { return HandoffReply{}; });
  listener->listen();
  EXPECT_EQ(HandoffConnection::listenerState(), HandoffConnection::ListenerState::listening);
  struct stat status {};
  // `lstat` looks at the path itself, so a link there would not pass for the socket. The mask
  // drops the file type bits and leaves the permissions to compare.
  ASSERT_EQ(::lstat(QFile::encodeName(path).constData(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0600u) << "only its user may connect";
  listener.reset();
  // Absent, not stale: the listener removed its file as well as closing the socket.
  EXPECT_EQ(HandoffConnection::listenerState(), HandoffConnection::ListenerState::absent);
  EXPECT_FALSE(QFileInfo::exists(path));
}

}  // namespace
