#include "GitKit/difftext/HighlightRequester.h"
#include "platform/xpc/Object.h"
#include "tests/common/TestSupport.h"
#include "tokens/HighlightTokensWrapper.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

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

class HighlightClientTest : public ::testing::Test {};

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

namespace {

// The highlighting services this process runs now.
std::set<int> highlightingServices() {
  std::set<int> found;
  for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
    bool number = false;
    const int pid = entry.toInt(&number);
    if (!number) continue;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) continue;
    const QByteArray line = stat.readAll();
    // The name may hold spaces and parentheses: the fields follow its last ')'.
    const qsizetype close = line.lastIndexOf(')');
    if (close < 0 || !line.left(close).endsWith("(chromawell")) continue;
    const QList<QByteArray> fields = line.mid(close + 2).split(' ');
    if (fields.size() > 1 && fields[1].toInt() == int(::getpid())) found.insert(pid);
  }
  return found;
}

}  // namespace

// One service process lexes every requester's text, the two panes' of a
// comparison and a third's, and each gets its own colours; the process ends
// with the client.
TEST_F(HighlightClientTest, OneServiceProcessServesEveryRequester) {
  std::set<int> during;
  {
    HighlightClient client(QStringLiteral("com.quendar.vantry.Chromawell"));
    std::vector<std::unique_ptr<Inbox>> inboxes;
    std::vector<std::unique_ptr<HighlightRequester>> requesters;
    for (int i = 0; i < 3; ++i) {
      inboxes.push_back(std::make_unique<Inbox>());
      requesters.push_back(std::make_unique<HighlightRequester>(inboxes.back()->handler(), client));
      // A name of its own length in each text.
      requesters.back()->requestTokens(QStringLiteral("int %1 = 0;\n").arg(QString(i + 1, QLatin1Char('v'))),
                                       std::nullopt, QStringLiteral("main.cpp"));
    }
    for (int i = 0; i < 3; ++i) {
      SCOPED_TRACE(i);
      ASSERT_TRUE(inboxes[std::size_t(i)]->waitFor(1));
      const HighlightResult& result = inboxes[std::size_t(i)]->results.front();
      EXPECT_EQ(result.lexerName, QStringLiteral("C++"));
      EXPECT_TRUE(std::any_of(result.tokens.begin(), result.tokens.end(), [&](const auto& run) {
        return run.startIndex == 4 && run.length == i + 1;
      })) << "the runs of its own text";
    }
    for (const pid_t pid : client.serviceProcessIdentifiers()) during.insert(pid);
    EXPECT_EQ(during.size(), 1u);
    const std::set<int> running = highlightingServices();
    for (const int pid : during) EXPECT_TRUE(running.count(pid)) << "a highlighting service of this process";
  }
  // The client's processes end once it has gone.
  EXPECT_TRUE(vantry::test::pumpMainUntil([&] {
    const std::set<int> now = highlightingServices();
    return std::none_of(now.begin(), now.end(), [&](int pid) { return during.count(pid) > 0; });
  }));
}

// Prepared, the service is up before anything is asked of it, and it
// answers what is asked later.
TEST_F(HighlightClientTest, PreparedServicesStartBeforeTheFirstRequest) {
  std::set<int> started;
  {
    HighlightClient client(QStringLiteral("com.quendar.vantry.Chromawell"));
    client.prepare();
    // Other clients of this process may start services meanwhile: only this
    // client's connections say which are its own.
    ASSERT_TRUE(vantry::test::pumpMainUntil([&] {
      const std::vector<pid_t> pids = client.serviceProcessIdentifiers();
      started = std::set<int>(pids.begin(), pids.end());
      return started.size() == 1u;
    }));
    const std::set<int> running = highlightingServices();
    for (const int pid : started) EXPECT_TRUE(running.count(pid)) << "a highlighting service of this process";
    Inbox inbox;
    HighlightRequester requester(inbox.handler(), client);
    requester.requestTokens(QStringLiteral("int v = 0;\n"), std::nullopt, QStringLiteral("main.cpp"));
    ASSERT_TRUE(inbox.waitFor(1));
    EXPECT_EQ(inbox.results.front().lexerName, QStringLiteral("C++"));
    for (const pid_t pid : client.serviceProcessIdentifiers())
      EXPECT_TRUE(started.count(pid)) << "a service started for the request";
  }
  EXPECT_TRUE(vantry::test::pumpMainUntil([&] {
    const std::set<int> now = highlightingServices();
    return std::none_of(now.begin(), now.end(), [&](int pid) { return started.count(pid) > 0; });
  }));
}

// A result that does not decode cannot say which request it answers: the
// requester's latest one is answered without colours, so that its text
// shows uncoloured rather than waiting, and other requesters get nothing.
TEST_F(HighlightClientTest, AnUndecodableResultAnswersWithoutColours) {
  HighlightClient client(QStringLiteral("com.quendar.vantry.NoSuchHighlighter"));
  Inbox inbox, other;
  HighlightRequester requester(inbox.handler(), client);
  HighlightRequester bystander(other.handler(), client);
  requester.requestTokens(QStringLiteral("int v = 0;\n"), std::nullopt, QStringLiteral("main.cpp"));
  bystander.requestTokens(QStringLiteral("int w = 0;\n"), std::nullopt, QStringLiteral("main.cpp"));
  xpc::Object garbage = xpc::Object::createDictionary();
  garbage.dictionarySetValue(QByteArrayLiteral("id"), xpc::Object::createInt64(7));
  client.deliver(vantry::HighlightTokensWrapper::ofCoded(requester.requesterId(), garbage));
  ASSERT_TRUE(inbox.waitFor(1));
  ASSERT_TRUE(vantry::test::pumpMainUntilPoolIdle());
  std::lock_guard lock(inbox.mutex);
  ASSERT_EQ(inbox.results.size(), 1u);
  EXPECT_TRUE(inbox.results.front().tokens.empty());
  std::lock_guard otherLock(other.mutex);
  EXPECT_TRUE(other.results.empty());
}
