/*
 * Runs the avatar transport against a loopback server that accepts connections but never answers,
 * and against name lookups that the test blocks or fails. Each test passes a completion that
 * records into an Outcome, waits until a call is counted, and then reads the recorded result. The
 * call count matters as much as the result, because a fetch may complete once only, however it
 * ends. Deadlines are either short, so that they are what ends the fetch, or ten minutes, so that
 * they cannot be.
 */
#include "GitKit/historyview/avatars/NetworkAvatarTransport.h"
#include "tests/common/TestSupport.h"

#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <optional>

using namespace vantry;
using namespace std::chrono_literals;

namespace {

// A server that takes every connection and never says a word.
class SilentServer {
 public:
  SilentServer() {
    EXPECT_TRUE(m_server.listen(QHostAddress::LocalHost));
    // The sockets are taken and kept as children of the server, so nothing on this side closes
    // them before the server goes.
    QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
      while (QTcpSocket* socket = m_server.nextPendingConnection()) {
        socket->setParent(&m_server);
        ++m_connections;
      }
    });
  }
  // The port is the one listen picked, so it is known only after the constructor. The scheme is
  // https and nobody answers the TLS handshake, so a connection is counted but no response can
  // follow.
  QUrl url() const {
    return QUrl(QStringLiteral("https://127.0.0.1:%1/u/e?s=96").arg(m_server.serverPort()));
  }
  int connections() const { return m_connections; }

 private:
  QTcpServer m_server;
  int m_connections = 0;
};

// What a fetch's completion was given, on whichever thread it ran.
class Outcome {
 public:
  // The count and the result change under one lock, so a test that has seen calls() above zero
  // finds the result set. The completion holds a bare pointer to this object.
  AvatarTransport::Completion completion() {
    return [this](const AvatarFetchResult& result) {
      std::lock_guard lock(m_mutex);
      ++m_calls;
      m_result = result;
    };
  }
  std::optional<AvatarFetchResult> result() const {
    std::lock_guard lock(m_mutex);
    return m_result;
  }
  int calls() const {
    std::lock_guard lock(m_mutex);
    return m_calls;
  }

 private:
  mutable std::mutex m_mutex;
  std::optional<AvatarFetchResult> m_result;
  int m_calls = 0;
};

TEST(NetworkAvatarTransport, AFetchWithoutAnAnswerFailsByItsDeadline) {
  SilentServer server;
  NetworkAvatarTransport network(300ms);
  Outcome outcome;
  network.fetch(server.url(), outcome.completion());
  ASSERT_TRUE(test::pumpMainUntil([&] { return outcome.calls() > 0; }));
  EXPECT_GE(server.connections(), 1);  // it did reach the silent server
  EXPECT_TRUE(outcome.result()->failed);
  EXPECT_FALSE(outcome.result()->hasResponse);
  // Once only, the deadline's end included.
  EXPECT_TRUE(test::pumpMainPastTimer(600ms));
  EXPECT_EQ(outcome.calls(), 1);
}

TEST(NetworkAvatarTransport, FetchesInFlightEndWhenCancelledOrWhenTheTransportGoes) {
  struct Case {
    const char* name;
    bool cancel;
  };
  for (const Case& c : {Case{"cancelled", true}, Case{"transport destroyed", false}}) {
    SCOPED_TRACE(c.name);
    SilentServer server;
    Outcome outcome;
    {
      // Ten minutes is far beyond the waits below, so only the cancel or the end of the block can
      // finish the fetch.
      NetworkAvatarTransport network(10min);
      const std::shared_ptr<AvatarFetch> fetch = network.fetch(server.url(), outcome.completion());
      ASSERT_TRUE(test::pumpMainUntil([&] { return server.connections() > 0; }));
      EXPECT_EQ(outcome.calls(), 0);
      if (c.cancel) {
        fetch->cancel();
        ASSERT_TRUE(test::waitUntil([&] { return outcome.calls() > 0; }));
      }
    }
    // There is no wait here: without a cancel, the completion must have run by the time the block
    // has released the handle and destroyed the transport.
    EXPECT_EQ(outcome.calls(), 1);
    EXPECT_TRUE(outcome.result()->failed);
  }
}

TEST(NetworkAvatarTransport, ANameLookupThatNeverEndsHoldsNeitherTheFetchNorTheTransport) {
  auto gate = std::make_shared<test::Gate>();
  auto lookups = std::make_shared<std::atomic<int>>(0);
  auto returned = std::make_shared<std::atomic<bool>>(false);
  Outcome outcome;
  {
    // The lookup outlives the transport and this block, so it holds its gate and counters by
    // shared pointer.
    NetworkAvatarTransport network(300ms, [gate, lookups, returned](const QString&) {
      ++*lookups;
      gate->wait();
      *returned = true;
      return true;
    });
    network.fetch(QUrl(QStringLiteral("https://avatars.example.com/u/1")), outcome.completion());
    ASSERT_TRUE(test::waitUntil([&] { return outcome.calls() > 0; }));
    EXPECT_TRUE(outcome.result()->failed);
    EXPECT_EQ(*lookups, 1);
  }
  // The transport is gone while its lookup still waits.
  EXPECT_FALSE(*returned);
  gate->open();
  ASSERT_TRUE(test::waitUntil([&] { return returned->load(); }));
  // The lookup now succeeds, too late: its result must not complete the fetch a second time.
  EXPECT_EQ(outcome.calls(), 1);
}

TEST(NetworkAvatarTransport, ANameThatDoesNotResolveFailsWithoutAsking) {
  // With a ten-minute deadline, a failure within the wait can come only from the lookup's false.
  NetworkAvatarTransport network(10min, [](const QString&) { return false; });
  Outcome outcome;
  network.fetch(QUrl(QStringLiteral("https://avatars.example.com/u/1")), outcome.completion());
  ASSERT_TRUE(test::waitUntil([&] { return outcome.calls() > 0; }));
  EXPECT_TRUE(outcome.result()->failed);
  EXPECT_FALSE(outcome.result()->hasResponse);
}

}  // namespace
