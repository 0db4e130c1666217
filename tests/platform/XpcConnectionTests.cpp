#include "platform/Log.h"
#include "platform/xpc/Connection.h"
#include "platform/xpc/FrameSocket.h"
#include "platform/xpc/ServiceProcess.h"
#include "platform/xpc/Wire.h"
#include "tests/common/TestSupport.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using xpc::Connection;
using xpc::ConnectionError;
using xpc::Object;

namespace {

const QString kEcho = QStringLiteral("com.quendar.vantry.EchoService");
// The echo service, started as a process of its own, which waits at a
// ServiceGate.
const QString kSlowEcho = QStringLiteral("com.quendar.vantry.SlowEchoService");
// A service that takes no connection.
const QString kSilent = QStringLiteral("com.quendar.vantry.SilentService");

// A value set once from a connection's queue and awaited by the test.
template <class T>
class Waiter {
 public:
  void set(T value) {
    std::lock_guard lock(m_mutex);
    m_value = std::move(value);
    m_changed.notify_all();
  }
  std::optional<T> wait(std::chrono::milliseconds timeout = 10s) {
    std::unique_lock lock(m_mutex);
    m_changed.wait_for(lock, timeout, [this] { return m_value.has_value(); });
    return m_value;
  }
  void reset() {
    std::lock_guard lock(m_mutex);
    m_value.reset();
  }

 private:
  std::mutex m_mutex;
  std::condition_variable m_changed;
  std::optional<T> m_value;
};

// What arrived on a connection's queue, in order.
class Arrivals {
 public:
  void add(int value) {
    std::lock_guard lock(m_mutex);
    m_values.push_back(value);
    m_changed.notify_all();
  }
  // The values once there are `count` of them, or those that came within
  // the timeout.
  std::vector<int> waitFor(std::size_t count, std::chrono::milliseconds timeout = 10s) {
    std::unique_lock lock(m_mutex);
    m_changed.wait_for(lock, timeout, [&] { return m_values.size() >= count; });
    return m_values;
  }

 private:
  std::mutex m_mutex;
  std::condition_variable m_changed;
  std::vector<int> m_values;
};

// The gate's variable is there, naming no gate, from before the first
// thread, so that a gate only changes its value: adding or removing a
// variable moves the environment's table under readers on other threads.
[[maybe_unused]] const bool kGateVariableSet = ::setenv("VANTRY_ECHO_GATE", "", 1) == 0;

// Holds every echo service started while it lives before it takes a
// connection, until `open()`.
class ServiceGate {
 public:
  ServiceGate() : m_path(m_folder.filePath(QStringLiteral("gate")).toLocal8Bit()) {
    if (::mkfifo(m_path.constData(), 0600) != 0) ADD_FAILURE() << "no FIFO: " << std::strerror(errno);
    qputenv("VANTRY_ECHO_GATE", m_path);
  }
  ~ServiceGate() {
    open();
    ::close(m_writer);
    qputenv("VANTRY_ECHO_GATE", QByteArray());
  }
  ServiceGate(const ServiceGate&) = delete;
  ServiceGate& operator=(const ServiceGate&) = delete;

  // Read and write, so that opening waits for no service; the byte waits
  // for one.
  void open() {
    if (m_writer >= 0) return;
    m_writer = ::open(m_path.constData(), O_RDWR | O_CLOEXEC);
    if (m_writer < 0 || ::write(m_writer, "g", 1) != 1) ADD_FAILURE() << "gate not opened";
  }

 private:
  QTemporaryDir m_folder;
  QByteArray m_path;
  int m_writer = -1;
};

// The messages of the connection log while it lives.
class ConnectionLog {
 public:
  ConnectionLog() {
    platform::Log::setObserver([this](const platform::LogEntry& entry) {
      std::lock_guard lock(m_mutex);
      m_lines.push_back(entry.message);
    });
  }
  ~ConnectionLog() { platform::Log::setObserver(nullptr); }
  bool has(const QString& text) {
    std::lock_guard lock(m_mutex);
    return std::any_of(m_lines.begin(), m_lines.end(),
                       [&](const QString& line) { return line.contains(text); });
  }

 private:
  std::mutex m_mutex;
  std::vector<QString> m_lines;
};

// Whether the process is gone (reaped, not a zombie) within the timeout. A
// connection released while its queue still runs one of its items is
// deleted just after, off that queue.
bool vanishes(pid_t pid, std::chrono::milliseconds timeout = 5s) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (::kill(pid, 0) == 0 || errno != ESRCH) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(5ms);
  }
  return true;
}

// Whether the peer of `socket` closes it within the timeout, without
// sending anything first.
bool peerCloses(xpc::FrameSocket& socket, std::chrono::milliseconds timeout = 10s) {
  pollfd event{socket.descriptor(), POLLIN, 0};
  if (::poll(&event, 1, int(timeout.count())) != 1) return false;
  return !socket.readPayload().has_value();
}

class XpcConnection : public ::testing::Test {
 protected:
  void SetUp() override { qputenv("VANTRY_SERVICE_DIR", QByteArrayLiteral(VANTRY_ECHO_SERVICE_DIR)); }

  // The result of a call with a reply, or the error that ended it.
  static std::optional<Object> call(Connection& connection, const QString& selector, const Object& arguments,
                                    std::optional<ConnectionError>* failure = nullptr) {
    Waiter<std::pair<std::optional<Object>, std::optional<ConnectionError>>> outcome;
    connection.sendWithReply(
        selector, arguments,
        [&](const Object& result) {
          outcome.set({result, std::nullopt});
        },
        [&](const ConnectionError& error) {
          outcome.set({std::nullopt, error});
        });
    const auto got = outcome.wait();
    if (!got) {
      ADD_FAILURE() << "no outcome for " << selector.toStdString();
      return std::nullopt;
    }
    if (failure) *failure = got->second;
    return got->first;
  }

  // A reply that answers no request of the connection it arrives on.
  static QByteArray strayReplyFrame() {
    Object message = Object::createDictionary();
    message.dictionarySetValue(QByteArrayLiteral("reply"), Object::createUInt64(99));
    message.dictionarySetValue(QByteArrayLiteral("result"), Object::createNull());
    return xpc::Wire::encodeFrame(message);
  }

  // Whether no process of `service` is left from before (a connection
  // released while its queue ran one of its items ends just after), so that
  // the next message starts one.
  static bool startsAfresh(const QString& service) {
    return vantry::test::waitUntil(
        [&] { return xpc::ServiceProcess::forName(service)->processIdentifier() == 0; });
  }

  static pid_t servicePid(Connection& connection) {
    std::optional<ConnectionError> failure;
    const std::optional<Object> pid =
        call(connection, QStringLiteral("processIdentifier"), Object::createArray(), &failure);
    if (failure) ADD_FAILURE() << failure->description.toStdString();
    return pid ? static_cast<pid_t>(pid->int64Value()) : 0;
  }
};

}  // namespace

TEST_F(XpcConnection, RepliesCallsBackAndSharesOneProcess) {
  pid_t pid = 0;
  {
    auto connection = Connection::toService(kEcho);
    Waiter<Object> pong;
    auto interface = std::make_shared<xpc::Interface>();
    interface->addMethod(QStringLiteral("pong:"),
                         [&](const Object& arguments, const xpc::Reply&) { pong.set(arguments); });
    connection->setExportedInterface(interface);
    connection->resume();

    Object arguments = Object::createArray();
    Object inner = Object::createDictionary();
    inner.dictionarySetValue(QByteArrayLiteral("text"), Object::createString(QStringLiteral("hello")));
    inner.dictionarySetValue(QByteArrayLiteral("data"), Object::createData(QByteArray(70000, 'x')));
    arguments.arrayAppend(inner);
    arguments.arrayAppend(Object::createUInt64(42));
    const std::optional<Object> echoed = call(*connection, QStringLiteral("echo:"), arguments);
    ASSERT_TRUE(echoed);
    EXPECT_TRUE(echoed->equals(arguments)) << echoed->description().toStdString();

    connection->send(QStringLiteral("ping:"), arguments);
    const std::optional<Object> ponged = pong.wait();
    ASSERT_TRUE(ponged);
    EXPECT_TRUE(ponged->equals(arguments));

    pid = servicePid(*connection);
    EXPECT_GT(pid, 0);
    EXPECT_EQ(connection->processIdentifier(), pid);

    auto second = Connection::toService(kEcho);
    second->resume();
    EXPECT_EQ(servicePid(*second), pid);
  }
  // Releasing every connection ends and reaps the service.
  EXPECT_TRUE(vanishes(pid));
}

TEST_F(XpcConnection, KilledServiceInterruptsAndRespawns) {
  auto connection = Connection::toService(kEcho);
  Waiter<bool> interrupted;
  connection->setInterruptionHandler([&] { interrupted.set(true); });
  connection->resume();
  const pid_t first = servicePid(*connection);
  ASSERT_GT(first, 0);

  // A call still waiting for its reply fails once, as interrupted.
  Waiter<ConnectionError> pending;
  connection->sendWithReply(
      QStringLiteral("neverReply:"), Object::createArray(), [](const Object&) { ADD_FAILURE() << "a reply"; },
      [&](const ConnectionError& error) { pending.set(error); });
  EXPECT_TRUE(call(*connection, QStringLiteral("echo:"), Object::createArray()));  // it has arrived

  ASSERT_EQ(::kill(first, SIGKILL), 0);
  EXPECT_TRUE(interrupted.wait());
  ASSERT_TRUE(pending.wait());
  EXPECT_EQ(pending.wait()->kind, ConnectionError::Kind::interrupted);
  EXPECT_EQ(connection->processIdentifier(), 0);

  const pid_t second = servicePid(*connection);
  EXPECT_GT(second, 0);
  EXPECT_NE(second, first);
  EXPECT_FALSE(connection->isInvalidated());
  connection.reset();
  EXPECT_TRUE(vanishes(second));
}

TEST_F(XpcConnection, ServiceClosesAConnectionThatSendsAMalformedFrame) {
  auto connection = Connection::toService(kEcho);
  connection->resume();
  const pid_t pid = servicePid(*connection);
  ASSERT_GT(pid, 0);

  // A second, raw channel to the same process, written with garbage.
  auto process = xpc::ServiceProcess::forName(kEcho);
  QString error;
  const auto channel = process->openChannel(&error);
  ASSERT_TRUE(channel) << error.toStdString();
  xpc::FrameSocket raw(channel->descriptor);
  ASSERT_TRUE(raw.writeFrame(QByteArray("\x05\x00\x00\x00\x01\x2a\x00\x00\x00", 9)));
  EXPECT_FALSE(raw.readPayload().has_value());  // closed by the service

  // The service lives on and the first connection still works.
  EXPECT_EQ(servicePid(*connection), pid);
}

// The connection that gets the stray reply must not stop the service's
// listener or its other connections.
TEST_F(XpcConnection, ServiceClosesAConnectionThatSendsAStrayReplyAndServesNewOnes) {
  auto process = xpc::ServiceProcess::forName(kEcho);
  QString error;
  const auto channel = process->openChannel(&error);
  ASSERT_TRUE(channel) << error.toStdString();
  xpc::FrameSocket raw(channel->descriptor);
  ASSERT_TRUE(raw.writeFrame(strayReplyFrame()));

  EXPECT_TRUE(peerCloses(raw));

  auto connection = Connection::toService(kEcho);
  connection->resume();
  EXPECT_EQ(servicePid(*connection), channel->processIdentifier);
}

// The application side runs the same code: the stray reply ends the
// connection, which stays usable for its owner's questions.
TEST_F(XpcConnection, AdoptedSocketInvalidatesOnAStrayReply) {
  int pair[2];
  ASSERT_TRUE(xpc::FrameSocket::makePair(pair));
  xpc::FrameSocket peer(pair[1]);
  auto connection = Connection::adopting(pair[0], QStringLiteral("test.stray"));
  Waiter<bool> invalidated;
  connection->setInvalidationHandler([&] { invalidated.set(true); });
  connection->resume();

  ASSERT_TRUE(peer.writeFrame(strayReplyFrame()));
  ASSERT_TRUE(peerCloses(peer));
  EXPECT_TRUE(invalidated.wait());
  EXPECT_TRUE(connection->isInvalidated());
}

TEST_F(XpcConnection, AdoptedSocketRejectsMalformedFrameAndInvalidatesOnce) {
  int pair[2];
  ASSERT_TRUE(xpc::FrameSocket::makePair(pair));
  xpc::FrameSocket peer(pair[1]);
  auto connection = Connection::adopting(pair[0], QStringLiteral("test.adopted"));
  Waiter<int> invalidations;
  int count = 0;
  connection->setInvalidationHandler([&] { invalidations.set(++count); });
  connection->resume();

  std::optional<ConnectionError> failure;
  Waiter<ConnectionError> pendingError;
  connection->sendWithReply(
      QStringLiteral("never:"), Object::createArray(),
      [](const Object&) { ADD_FAILURE() << "unexpected reply"; },
      [&](const ConnectionError& error) { pendingError.set(error); });
  ASSERT_TRUE(peer.readPayload().has_value());

  // A header claiming far more than the maximum.
  ASSERT_TRUE(peer.writeFrame(QByteArray("\xff\xff\xff\xff", 4)));
  EXPECT_EQ(invalidations.wait(), 1);
  const auto error = pendingError.wait();
  ASSERT_TRUE(error);
  EXPECT_EQ(error->kind, ConnectionError::Kind::invalidated);
  EXPECT_FALSE(peer.readPayload().has_value());

  connection->invalidate();
  Waiter<ConnectionError> late;
  connection->send(QStringLiteral("after:"), Object::createArray(),
                   [&](const ConnectionError& e) { late.set(e); });
  ASSERT_TRUE(late.wait());
  EXPECT_EQ(late.wait()->kind, ConnectionError::Kind::invalidated);
  EXPECT_EQ(count, 1);
}

// The first messages return at once. A service that is slow to start
// gets them all, in order, once it runs: were the first send to wait for the
// service, the gate would open only after the wait had given up.
TEST_F(XpcConnection, MessagesSentWhileTheServiceStartsLeaveInOrderOnceItRuns) {
  for (const bool resumedFirst : {true, false}) {
    SCOPED_TRACE(resumedFirst ? "resumed first" : "resumed once connected");
    ServiceGate gate;
    Arrivals arrivals;
    ASSERT_TRUE(startsAfresh(kSlowEcho));
    auto connection = Connection::toService(kSlowEcho);
    auto interface = std::make_shared<xpc::Interface>();
    interface->addMethod(QStringLiteral("pong:"), [&](const Object& arguments, const xpc::Reply&) {
      arrivals.add(int(arguments.arrayValue(0)->int64Value()));
    });
    connection->setExportedInterface(interface);
    if (resumedFirst) connection->resume();

    constexpr int kMessages = 40;
    for (int i = 0; i < kMessages; ++i) {
      Object arguments = Object::createArray();
      arguments.arrayAppend(Object::createInt64(i));
      if (i % 2 == 0) {
        connection->send(QStringLiteral("ping:"), arguments, [](const ConnectionError& error) {
          ADD_FAILURE() << error.description.toStdString();
        });
      } else {
        connection->sendWithReply(
            QStringLiteral("echo:"), arguments,
            [&](const Object& result) { arrivals.add(int(result.arrayValue(0)->int64Value())); },
            [](const ConnectionError& error) { ADD_FAILURE() << error.description.toStdString(); });
      }
      // The arguments are the sender's again.
      arguments.arraySetValue(0, Object::createInt64(-1));
    }
    EXPECT_EQ(connection->processIdentifier(), 0) << "no service took the connection yet";
    EXPECT_FALSE(connection->isInvalidated());

    gate.open();
    if (!resumedFirst) {
      ASSERT_TRUE(vantry::test::waitUntil([&] { return connection->processIdentifier() != 0; }, 10s));
      connection->resume();
    }
    std::vector<int> expected(kMessages);
    for (int i = 0; i < kMessages; ++i) expected[std::size_t(i)] = i;
    EXPECT_EQ(arrivals.waitFor(kMessages), expected);
    EXPECT_EQ(connection->processIdentifier(), servicePid(*connection));
  }
}

// A held message leaves as it was when sent, however the sender changes
// its containers meanwhile: a nested array, a dictionary, an element
// replaced; a large text among them is carried whole.
TEST_F(XpcConnection, AMessageHeldWhileTheServiceStartsLeavesAsItWasSent) {
  ServiceGate gate;
  ASSERT_TRUE(startsAfresh(kSlowEcho));
  auto connection = Connection::toService(kSlowEcho);
  connection->resume();

  const QByteArray text = QByteArray("int main() {}\n").repeated(64 * 1024);
  Object nested = Object::createArray();
  nested.arrayAppend(Object::createInt64(1));
  Object entries = Object::createDictionary();
  entries.dictionarySetValue(QByteArrayLiteral("name"), Object::createString(QByteArrayLiteral("left")));
  Object arguments = Object::createArray();
  arguments.arrayAppend(Object::createString(text));
  arguments.arrayAppend(Object::createData(text.left(4096)));
  arguments.arrayAppend(nested);
  arguments.arrayAppend(entries);
  const Object sent = arguments.copy();

  Waiter<Object> echoed;
  connection->sendWithReply(
      QStringLiteral("echo:"), arguments, [&](const Object& result) { echoed.set(result); },
      [](const ConnectionError& error) { ADD_FAILURE() << error.description.toStdString(); });
  EXPECT_EQ(connection->processIdentifier(), 0) << "the message is held";
  arguments.arraySetValue(0, Object::createString(QByteArrayLiteral("changed")));
  nested.arrayAppend(Object::createInt64(2));
  entries.dictionarySetValue(QByteArrayLiteral("name"), Object::createString(QByteArrayLiteral("right")));
  entries.dictionarySetValue(QByteArrayLiteral("added"), Object::createBool(true));

  gate.open();
  const std::optional<Object> result = echoed.wait();
  ASSERT_TRUE(result);
  EXPECT_TRUE(result->equals(sent)) << result->description().left(300).toStdString();
}

// Every message sent before the start failed gets its error, with the
// reason, and the connection stays invalid.
TEST_F(XpcConnection, AServiceThatCannotStartOrTakeTheConnectionFailsEveryMessageSentMeanwhile) {
  constexpr int kHandler = -1;
  struct Case {
    const char* name;
    QString service;
    bool invalidatedByOwner;
    QString reason;
    std::vector<int> order;  // of the three messages' errors and the invalidation handler
    QString logged;
  };
  const std::vector<Case> cases = {
      {"no executable",
       QStringLiteral("com.quendar.vantry.NoSuchService"),
       false,
       QStringLiteral("No executable for the service named com.quendar.vantry.NoSuchService"),
       {kHandler, 0, 1, 2},
       {}},
      {"unsafe name",
       QStringLiteral("com.quendar../../bin/sh"),
       false,
       QStringLiteral("No executable for the service named com.quendar../../bin/sh"),
       {kHandler, 0, 1, 2},
       {}},
      {"takes no connection",
       kSilent,
       false,
       QStringLiteral("The service named com.quendar.vantry.SilentService does not answer"),
       {kHandler, 0, 1, 2},
       QStringLiteral("took no new connection within 5000 ms")},
      {"invalidated while it starts",
       kSlowEcho,
       true,
       QStringLiteral("The connection com.quendar.vantry.SlowEchoService was invalidated."),
       {0, 1, 2, kHandler},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ConnectionLog log;
    ServiceGate gate;
    Arrivals order;
    std::vector<std::optional<ConnectionError>> errors(3);
    ASSERT_TRUE(startsAfresh(c.service));
    auto connection = Connection::toService(c.service);
    connection->setInvalidationHandler([&] { order.add(kHandler); });
    connection->resume();
    const auto failed = [&](int message) {
      return [&, message](const ConnectionError& error) {
        errors[std::size_t(message)] = error;
        order.add(message);
      };
    };
    const auto replied = [](const Object&) { ADD_FAILURE() << "a reply"; };
    connection->sendWithReply(QStringLiteral("echo:"), Object::createArray(), replied, failed(0));
    connection->send(QStringLiteral("ping:"), Object::createArray(), failed(1));
    connection->sendWithReply(QStringLiteral("echo:"), Object::createArray(), replied, failed(2));
    if (c.invalidatedByOwner) {
      connection->invalidate();
      gate.open();
    }

    EXPECT_EQ(order.waitFor(4, 30s), c.order);
    for (const std::optional<ConnectionError>& error : errors) {
      ASSERT_TRUE(error);
      EXPECT_EQ(error->kind, ConnectionError::Kind::invalidated);
      EXPECT_EQ(error->description.toStdString(), c.reason.toStdString());
    }
    if (!c.logged.isEmpty()) {
      EXPECT_TRUE(log.has(c.logged));
    }
    EXPECT_TRUE(connection->isInvalidated());
    EXPECT_EQ(connection->processIdentifier(), 0);

    std::optional<ConnectionError> late;
    EXPECT_FALSE(call(*connection, QStringLiteral("echo:"), Object::createArray(), &late));
    ASSERT_TRUE(late);
    EXPECT_EQ(late->kind, ConnectionError::Kind::invalidated);
    // A start that failed tells why to every later message as well.
    EXPECT_EQ(late->description.toStdString(),
              c.invalidatedByOwner ? std::string("The connection is invalid.") : c.reason.toStdString());
  }
}

TEST_F(XpcConnection, AServiceWhoseApplicationIsGoneEndsThoughItsMainThreadIsStuck) {
  int pair[2];
  ASSERT_TRUE(xpc::FrameSocket::makePair(pair));
  const std::string program = std::string(VANTRY_ECHO_SERVICE_DIR) + "/echoservice";
  std::string descriptor = "VANTRY_XPC_FD=" + std::to_string(xpc::ServiceProcess::kBootstrapDescriptor);
  std::string stuck = "VANTRY_ECHO_STUCK_MAIN=1";
  std::string platform = "QT_QPA_PLATFORM=offscreen";
  char* envp[] = {descriptor.data(), stuck.data(), platform.data(), nullptr};
  char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pair[1], xpc::ServiceProcess::kBootstrapDescriptor);
  pid_t pid = 0;
  const int spawned = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, envp);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pair[1]);
  ASSERT_EQ(spawned, 0);

  // As when the application is killed: its end of the bootstrap closes.
  ::close(pair[0]);
  const auto deadline = std::chrono::steady_clock::now() + 20s;
  int status = 0;
  pid_t done = 0;
  while ((done = ::waitpid(pid, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(10ms);
  if (done != pid) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
  }
  ASSERT_EQ(done, pid) << "the service outlived its application";
  EXPECT_TRUE(WIFEXITED(status));
}
