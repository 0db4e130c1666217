#include "GitKit/difftext/HighlightRequester.h"
#include "tests/common/TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

using namespace std::chrono_literals;
using vantry::HighlightClient;
using vantry::HighlightReply;
using vantry::HighlightRequester;
using vantry::HighlightResult;

namespace {

// Results a requester's callback received, from the pool's threads.
struct Inbox {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<HighlightResult> results;

  HighlightClient::Handler handler() {
    return [this](const HighlightReply& reply) {
      std::lock_guard lock(mutex);
      results.push_back(reply.result().result);
      changed.notify_all();
    };
  }
  bool waitFor(size_t count, std::chrono::milliseconds timeout = 30s) {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, timeout, [&] { return results.size() >= count; });
  }
};

class HighlightClientTest : public ::testing::Test {
 protected:
  void SetUp() override { qputenv("VANTRY_SERVICE_DIR", QByteArrayLiteral(VANTRY_CHROMAWELL_DIR)); }
};

}  // namespace

TEST_F(HighlightClientTest, ALaterRequestSupersedesTheEarlierOne) {
  HighlightClient client(QStringLiteral("com.quendar.vantry.Chromawell"));
  Inbox inbox;
  {
    HighlightRequester requester(inbox.handler(), client);
    QString big;
    for (int i = 0; i < 5000; ++i) big += QStringLiteral("x = %1  # comment\n").arg(i);
    requester.requestTokens(big, QStringLiteral("python"), std::nullopt);
    requester.requestTokens(QStringLiteral("def f():\n    return 1\n"), std::nullopt, QStringLiteral("a.py"));
    ASSERT_TRUE(inbox.waitFor(1));
    // The service answers in order: once a later requester has its answer,
    // an answer to the superseded request has come in before it, and its
    // callback has run once the pool is idle.
    Inbox control;
    HighlightRequester later(control.handler(), client);
    later.requestTokens(QStringLiteral("y = 2\n"), QStringLiteral("python"), std::nullopt);
    ASSERT_TRUE(control.waitFor(1));
    ASSERT_TRUE(vantry::test::pumpMainUntilPoolIdle());
  }
  std::lock_guard lock(inbox.mutex);
  ASSERT_EQ(inbox.results.size(), 1u);
  EXPECT_EQ(inbox.results.front().lexerName, QStringLiteral("Python"));
  EXPECT_LT(inbox.results.front().tokens.size(), 20u);  // the short text's tokens
}

TEST_F(HighlightClientTest, RequestersGetTheirOwnResults) {
  HighlightClient client(QStringLiteral("com.quendar.vantry.Chromawell"));
  Inbox first, second;
  HighlightRequester a(first.handler(), client);
  HighlightRequester b(second.handler(), client);
  EXPECT_NE(a.requesterId(), b.requesterId());
  EXPECT_EQ(a.requesterId().size(), 36);
  EXPECT_EQ(a.requesterId(), a.requesterId().toUpper());
  a.requestTokens(QStringLiteral("int main() { return 0; }\n"), std::nullopt, QStringLiteral("main.cpp"));
  b.requestTokens(QStringLiteral("# Title\n\n**bold**\n"), QStringLiteral("markdown"), std::nullopt);
  ASSERT_TRUE(first.waitFor(1));
  ASSERT_TRUE(second.waitFor(1));
  EXPECT_EQ(first.results.front().lexerName, QStringLiteral("C++"));
  EXPECT_EQ(second.results.front().lexerName, QStringLiteral("Markdown"));
}
