/*
 * Checks the order, thread and lifetime of values passed from a sender to its subscribers, with
 * the rate limited by time in the later tests. Published replays its current value to a new
 * subscriber, while Signal passes on only what is sent after subscribing. Throttle and Debounce
 * hand over delayed values on the main thread, so their tests have to pump its event loop; until
 * they do, a pending value stays pending.
 */
#include "platform/Debounce.h"
#include "platform/Published.h"
#include "platform/Throttle.h"
#include "tests/common/TestSupport.h"

#include <QString>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using platform::Published;
using platform::Signal;
using platform::Subscription;
using vantry::test::pumpMainPastTimer;
using vantry::test::pumpMainUntil;

TEST(Published, DeliversTheCurrentValueFirstThenEverySend) {
  Published<int> subject(1);
  std::vector<int> first, second;
  Subscription s1 = subject.subscribe([&](const int& v) { first.push_back(v); });
  EXPECT_EQ(first, (std::vector<int>{1}));
  subject.send(2);
  subject.send(2);  // equal values are delivered too
  // A publisher's new subscriber also gets the current value, here the 2 sent last.
  Subscription s2 = subject.publisher().subscribe([&](const int& v) { second.push_back(v); });
  subject.send(3);
  s1.cancel();
  subject.send(4);
  EXPECT_EQ(first, (std::vector<int>{1, 2, 2, 3}));
  EXPECT_EQ(second, (std::vector<int>{2, 3, 4}));
  EXPECT_EQ(subject.value(), 4);
}

TEST(Published, SubscribersMayCancelAndSendFromTheirCallback) {
  Published<int> subject(0);
  std::vector<int> seen;
  Subscription self, other;
  // This call already runs the callback with 0, before self holds the subscription; the test for 1
  // keeps it from cancelling too early.
  self = subject.subscribe([&](const int& v) {
    seen.push_back(v);
    if (v == 1) {
      self.cancel();
      other.cancel();
      // A send nested in the send of 1. Both subscriptions are cancelled by then, so neither gets
      // the 2, yet the subject keeps it as its value.
      subject.send(2);
    }
  });
  std::vector<int> otherSeen;
  other = subject.subscribe([&](const int& v) { otherSeen.push_back(v); });
  subject.send(1);
  EXPECT_EQ(seen, (std::vector<int>{0, 1}));
  // This subscriber comes second in order, so cancelling it from the first callback also withholds
  // the 1 still on its way.
  EXPECT_EQ(otherSeen, (std::vector<int>{0}));
  EXPECT_EQ(subject.value(), 2);

  // Subscriptions and publishers may outlive the subject.
  auto shortLived = std::make_unique<Published<QString>>(QStringLiteral("x"));
  auto publisher = shortLived->publisher();
  Subscription orphan = shortLived->subscribe([](const QString&) {});
  // From here the publisher alone must keep the value for the subscriber added below.
  shortLived.reset();
  std::optional<QString> late;
  Subscription viaPublisher = publisher.subscribe([&](const QString& v) { late = v; });
  EXPECT_EQ(late, QStringLiteral("x"));
}

TEST(Signal, PassesValuesOnlyToSubscribersOfTheMomentOnTheSendingThread) {
  Signal<int> signal;
  signal.send(1);
  std::vector<int> seen;
  Qt::HANDLE thread = nullptr;
  Subscription s = signal.subscribe([&](const int& v) {
    seen.push_back(v);
    thread = QThread::currentThreadId();
  });
  EXPECT_TRUE(seen.empty());
  std::thread([&] { signal.send(2); }).join();
  EXPECT_EQ(seen, (std::vector<int>{2}));
  EXPECT_NE(thread, QThread::currentThreadId());
}

TEST(Throttle, PassesTheFirstAtOnceAndOneValuePerInterval) {
  struct Case {
    const char* name;
    bool latest;
    int passedAtEnd;
  };
  for (const Case& c : {Case{"latest", true, 3}, Case{"first", false, 2}}) {
    SCOPED_TRACE(c.name);
    std::vector<int> out;
    // Three values in one interval: 1 passes at once, then the interval's end passes 3 when the
    // latest is wanted and 2 when the first is.
    platform::Throttle<int> throttle(300ms, c.latest, [&](const int& v) { out.push_back(v); });
    throttle.send(1);
    EXPECT_EQ(out, (std::vector<int>{1}));
    throttle.send(2);
    throttle.send(3);
    EXPECT_EQ(out.size(), 1u);
    ASSERT_TRUE(pumpMainUntil([&] { return out.size() == 2; }));
    EXPECT_EQ(out[1], c.passedAtEnd);
    // An interval without values ends the throttling.
    ASSERT_TRUE(pumpMainPastTimer(300ms));
    EXPECT_EQ(out.size(), 2u);
    // The interval has run out empty, so 4 must pass within the call, with no pumping.
    throttle.send(4);
    EXPECT_EQ(out.back(), 4);
  }
}

TEST(Throttle, ValuesFromOtherThreadsReachTheMainThreadAndNothingFollowsDestruction) {
  std::vector<int> out;
  std::vector<Qt::HANDLE> threads;
  {
    platform::Throttle<int> throttle(200ms, true, [&](const int& v) {
      out.push_back(v);
      threads.push_back(QThread::currentThreadId());
    });
    std::thread([&] {
      throttle.send(1);
      throttle.send(2);
    }).join();
    ASSERT_TRUE(pumpMainUntil([&] { return !out.empty(); }));
    EXPECT_EQ(out.front(), 1);
    EXPECT_EQ(threads.front(), QThread::currentThreadId());
  }
  ASSERT_TRUE(pumpMainPastTimer(200ms));  // the pending 2 dies with the throttle
  EXPECT_EQ(out, (std::vector<int>{1}));
}

// A sender that locked a weak reference on its own thread may drop the last
// one: the timer still goes on the main thread, and nothing passes after.
TEST(Throttle, TheLastOwnerMayLetGoOnAnotherThread) {
  std::vector<int> out;
  auto throttle =
      std::make_shared<platform::Throttle<int>>(20ms, true, [&](const int& v) { out.push_back(v); });
  throttle->send(1);  // starts the interval on the main thread
  std::shared_ptr<platform::Throttle<int>> held = throttle;
  // Leaves the thread's pointer as the only owner, so the reset there destroys the throttle on
  // that thread while its interval may still be running.
  throttle.reset();
  std::thread([held = std::move(held)]() mutable {
    held->send(2);
    held.reset();
  }).join();
  ASSERT_TRUE(pumpMainPastTimer(20ms));
  EXPECT_EQ(out, (std::vector<int>{1}));
}

TEST(Debounce, PassesTheLastValueOnceTheIntervalIsQuiet) {
  std::vector<QString> out;
  platform::Debounce<QString> debounce(100ms, [&](const QString& v) { out.push_back(v); });
  debounce.send(QStringLiteral("a"));
  debounce.send(QStringLiteral("b"));
  std::thread([&] { debounce.send(QStringLiteral("c")); }).join();
  EXPECT_TRUE(out.empty());
  ASSERT_TRUE(pumpMainUntil([&] { return !out.empty(); }));
  // A further interval gives a wrongly kept a or b the time to show up.
  ASSERT_TRUE(pumpMainPastTimer(100ms));
  EXPECT_EQ(out, (std::vector<QString>{QStringLiteral("c")}));

  {
    platform::Debounce<QString> dropped(50ms, [&](const QString& v) { out.push_back(v); });
    dropped.send(QStringLiteral("never"));
  }
  // The callback writes to a vector that outlives the debounce, so a late delivery would show in
  // its size.
  ASSERT_TRUE(pumpMainPastTimer(50ms));
  EXPECT_EQ(out.size(), 1u);
}
