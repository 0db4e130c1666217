#include "handoff/HandoffConnection.h"
#include "handoff/HandoffError.h"
#include "handoff/HandoffListener.h"
#include "tests/Handoff/HandoffTestSupport.h"
#include "tests/common/TestSupport.h"

#include <QFile>

#include <gtest/gtest.h>

#include <future>

using namespace std::chrono_literals;
using namespace vantry;
using namespace vantry::test;

namespace {

// Runs `work` off the main thread while the main thread serves the listener.
template <class F>
auto offMainThread(F work) {
  auto future = std::async(std::launch::async, std::move(work));
  EXPECT_TRUE(pumpMainUntil([&] { return future.wait_for(0ms) == std::future_status::ready; }, 10s));
  return future.get();
}

TEST(HandoffRequest, RoundTrip) {
  const HandoffRequest request{{QStringLiteral("/a b"), QStringLiteral("/ü\n")},
                               QUrl(QStringLiteral("https://h/diff//r?x=%26"), QUrl::StrictMode)};
  const QByteArray line = request.encode();
  EXPECT_EQ(line.count('\n'), 1);
  EXPECT_EQ(HandoffRequest::decode(line), request);
  EXPECT_FALSE(HandoffRequest::decode("{\"documents\":[1]}").has_value());
  EXPECT_FALSE(HandoffRequest::decode("nonsense").has_value());
}

TEST(HandoffConnection, DeliversRequestsAndReportsRefusalAndEnd) {
  HandoffSandbox sandbox;
  std::vector<HandoffRequest> received;
  auto listener = std::make_unique<HandoffListener>([&](const HandoffRequest& request) {
    received.push_back(request);
    return request.documents.contains(QStringLiteral("/refused"))
               ? HandoffReply{1, QStringLiteral("no thanks")}
               : HandoffReply{};
  });
  listener->listen();
  EXPECT_THROW(HandoffListener([](const HandoffRequest&) { return HandoffReply{}; }).listen(), HandoffError)
      << "a second listener";

  auto connection = offMainThread([] {
    return HandoffConnection::send(std::nullopt, HandoffRequest{{QStringLiteral("/doc")}, std::nullopt});
  });
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].documents, QStringList{QStringLiteral("/doc")});

  const QString error = offMainThread([]() -> QString {
    try {
      HandoffConnection::send(std::nullopt, HandoffRequest{{QStringLiteral("/refused")}, std::nullopt});
    } catch (const HandoffError& e) {
      return e.description();
    }
    return QString();
  });
  EXPECT_EQ(error, QStringLiteral("no thanks"));

  EXPECT_FALSE(connection->waitForClose(50ms)) << "the listener keeps the connection";
  listener.reset();
  pumpMainFor(50ms);
  EXPECT_TRUE(connection->waitForClose(2s)) << "the application's end closes it";

  EXPECT_THROW(HandoffConnection::send(std::nullopt, HandoffRequest{}), HandoffError)
      << "nothing listens and nothing can be started";
}

}  // namespace
