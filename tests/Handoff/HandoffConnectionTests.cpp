#include "handoff/HandoffConnection.h"
#include "handoff/HandoffError.h"
#include "handoff/HandoffListener.h"
#include "tests/Handoff/HandoffTestSupport.h"
#include "tests/common/TestSupport.h"

#include <QFile>
#include <QTimer>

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
  std::unique_ptr<HandoffListener> listener;
  listener = std::make_unique<HandoffListener>(
      [&](const HandoffRequest& request, const HandoffListener::OutcomeReport& report) {
        const QString document = request.documents.value(0);
        if (document == QLatin1String("/opens later")) {
          QTimer::singleShot(50ms, [report] { report({}); });
        } else if (document == QLatin1String("/fails later")) {
          QTimer::singleShot(50ms, [report] { report({1, QStringLiteral("could not be opened")}); });
        } else if (document == QLatin1String("/fails at once")) {
          report({1, QStringLiteral("could not be opened")});
        } else if (document == QLatin1String("/never")) {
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

}  // namespace
