/*
 * Checks who hears a notification and when. The centre calls its matching observers within post,
 * and an observation lasts no longer than its Subscription object; the queue holds notifications
 * back, merges those that match, and hands them to the centre on the main thread. The queue tests
 * share a fixture whose observers turn a notification into a short text, so an expected order can
 * be written as a list. Waiting notifications move only while the event loop is pumped, which
 * settle does until those ahead of its marker are out.
 */
#include "platform/NotificationCenter.h"
#include "platform/NotificationQueue.h"
#include "tests/common/TestSupport.h"

#include <QCoreApplication>
#include <QEvent>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using platform::Notification;
using platform::NotificationCenter;
using platform::NotificationQueue;
using platform::Subscription;

namespace {

const QString kName = QStringLiteral("com.quendar.test.name");
const QString kOther = QStringLiteral("com.quendar.test.other");

// Records what reaches one observer.
struct Recorder {
  std::vector<Notification> received;
  std::vector<Qt::HANDLE> threads;
  // The callback keeps a pointer to this recorder, which must therefore stay in place and outlive
  // the subscription.
  auto callback() {
    return [this](const Notification& n) {
      received.push_back(n);
      threads.push_back(QThread::currentThreadId());
    };
  }
};

}  // namespace

TEST(NotificationCenter, DeliversNameObjectAndUserInfoToMatchingObservers) {
  NotificationCenter center;
  auto poster = std::make_shared<int>(1);
  auto stranger = std::make_shared<int>(2);
  Recorder any, ofPoster, ofStranger, other;
  Subscription s1 = center.addObserver(kName, nullptr, any.callback());
  Subscription s2 = center.addObserver(kName, poster.get(), ofPoster.callback());
  Subscription s3 = center.addObserver(kName, stranger.get(), ofStranger.callback());
  Subscription s4 = center.addObserver(kOther, nullptr, other.callback());

  center.post(kName, poster, {{QStringLiteral("key"), 7}});
  // No sender here: the observer without a filter hears it, the one bound to poster does not,
  // which gives counts of 2 and 1.
  center.post(kName);

  ASSERT_EQ(any.received.size(), 2u);
  EXPECT_EQ(any.received[0].name, kName);
  EXPECT_EQ(any.received[0].object, poster);
  EXPECT_EQ(any.received[0].userInfo.value(QStringLiteral("key")).toInt(), 7);
  EXPECT_EQ(any.received[1].object, nullptr);
  EXPECT_EQ(ofPoster.received.size(), 1u);  // not the object-less one
  EXPECT_TRUE(ofStranger.received.empty());
  EXPECT_TRUE(other.received.empty());
}

TEST(NotificationCenter, CancelAndDestroyEndObservation) {
  NotificationCenter center;
  Recorder cancelled, destroyed, kept;
  Subscription s1 = center.addObserver(kName, nullptr, cancelled.callback());
  std::optional<Subscription> s2 = center.addObserver(kName, nullptr, destroyed.callback());
  Subscription s3 = center.addObserver(kName, nullptr, kept.callback());
  s1.cancel();
  s1.cancel();
  s2.reset();
  // Moving hands the observation over: s3 is no longer active, yet kept still gets its one
  // notification through moved.
  Subscription moved = std::move(s3);
  EXPECT_FALSE(s3.isActive());
  center.post(kName);
  EXPECT_TRUE(cancelled.received.empty());
  EXPECT_TRUE(destroyed.received.empty());
  EXPECT_EQ(kept.received.size(), 1u);

  // A subscription may outlive its centre.
  auto shortLived = std::make_unique<NotificationCenter>();
  // The subscription has to cope with its centre being gone; its cancel then has nothing to reach.
  Subscription orphan = shortLived->addObserver(kName, nullptr, [](const Notification&) {});
  shortLived.reset();
  orphan.cancel();
}

TEST(NotificationCenter, ObserversMayCancelAndPostFromTheirCallback) {
  NotificationCenter center;
  std::vector<QString> order;
  Subscription self, later, nested;
  self = center.addObserver(kName, nullptr, [&](const Notification&) {
    order.push_back(QStringLiteral("self"));
    // The callback goes on using its captures after this, so cancelling must not destroy the
    // function that is running.
    self.cancel();
    later.cancel();  // added after this one: not called by this post either
    // Delivered inside this callback, which puts nested directly after self. The second outer post
    // finds both kName observers cancelled and adds nothing.
    center.post(kOther);
  });
  later = center.addObserver(kName, nullptr,
                             [&](const Notification&) { order.push_back(QStringLiteral("later")); });
  nested = center.addObserver(kOther, nullptr, [&](const Notification&) {
    order.push_back(QStringLiteral("nested"));
    // Adds an observer for the very name being delivered and drops it on return, so the set of
    // observers changes while a post is under way.
    Subscription added = center.addObserver(kOther, nullptr, [](const Notification&) {});
  });

  center.post(kName);
  center.post(kName);
  EXPECT_EQ(order, (std::vector<QString>{QStringLiteral("self"), QStringLiteral("nested")}));
}

TEST(NotificationCenter, PostsFromManyThreadsWhileObserversComeAndGo) {
  NotificationCenter center;
  std::atomic<int> count{0};
  Subscription counting = center.addObserver(kName, nullptr, [&](const Notification&) { ++count; });
  std::atomic<bool> stop{false};
  std::thread churn([&] {
    while (!stop) {
      Subscription transient = center.addObserver(kName, nullptr, [](const Notification&) {});
    }
  });
  std::vector<std::thread> posters;
  for (int t = 0; t < 4; ++t)
    posters.emplace_back([&] {
      for (int i = 0; i < 2000; ++i) center.post(kName);
    });
  // The posters are joined before stop is set, so the churn goes on until the last of the 4 x 2000
  // posts has returned. Delivery is complete by then, and the count needs no further wait.
  for (auto& poster : posters) poster.join();
  stop = true;
  churn.join();
  EXPECT_EQ(count.load(), 8000);
}

namespace {

struct NotificationQueueTest : ::testing::Test {
  // Declaration order matters: the queue refers to the centre, and members are destroyed in
  // reverse, so the subscriptions and the queue go before it.
  NotificationCenter center;
  NotificationQueue queue{center};
  std::vector<QString> delivered;  // "name" or "name@object"
  std::vector<Subscription> subscriptions;
  std::shared_ptr<int> a = std::make_shared<int>(1);
  std::shared_ptr<int> b = std::make_shared<int>(2);

  void observe(const QString& name) {
    subscriptions.push_back(center.addObserver(name, nullptr, [this](const Notification& n) {
      // Name, then sender, then tag: N sent by b with tag 2 becomes N@b#2. A missing tag reads as
      // -1 and is left out.
      QString entry = n.name;
      if (n.object == a) entry += QStringLiteral("@a");
      if (n.object == b) entry += QStringLiteral("@b");
      const int tag = n.userInfo.value(QStringLiteral("tag"), -1).toInt();
      if (tag >= 0) entry += QLatin1Char('#') + QString::number(tag);
      delivered.push_back(entry);
    }));
  }

  static Notification make(const QString& name, std::shared_ptr<void> object = {}, int tag = -1) {
    QVariantMap info;
    if (tag >= 0) info.insert(QStringLiteral("tag"), tag);
    return Notification{name, std::move(object), info};
  }

  // Runs the main loop until a notification enqueued now, to be posted when
  // idle, has been posted: everything that waited before it has been too.
  void settle() {
    bool settled = false;
    // A local subscription, so the marker's observer ends with this call. It does not touch
    // delivered, which keeps the marker out of the expected lists.
    const Subscription marker =
        center.addObserver(QStringLiteral("settled"), nullptr, [&](const Notification&) { settled = true; });
    // coalesceNone keeps the marker from removing anything that waits ahead of it.
    queue.enqueue(make(QStringLiteral("settled")), NotificationQueue::PostingStyle::whenIdle,
                  NotificationQueue::coalesceNone);
    ASSERT_TRUE(vantry::test::pumpMainUntil([&] { return settled; }));
  }
};

}  // namespace

TEST_F(NotificationQueueTest, CoalescesWaitingNotificationsByMask) {
  struct Case {
    const char* name;
    unsigned mask;
    std::vector<QString> expected;
  };
  // A newer match removes the waiting one and goes to the end. By name and sender, 3 replaces 1,
  // leaving 2, 3, 4. By name, 2 replaces 1 and 3 replaces 2. By sender, 3 replaces 1 and 4
  // replaces 3 in spite of the other name.
  const std::vector<Case> cases{
      {"name and sender",
       NotificationQueue::coalesceOnName | NotificationQueue::coalesceOnSender,
       {QStringLiteral("N@b#2"), QStringLiteral("N@a#3"), QStringLiteral("O@a#4")}},
      {"name only", NotificationQueue::coalesceOnName, {QStringLiteral("N@a#3"), QStringLiteral("O@a#4")}},
      {"sender only",
       NotificationQueue::coalesceOnSender,
       {QStringLiteral("N@b#2"), QStringLiteral("O@a#4")}},
      {"none",
       NotificationQueue::coalesceNone,
       {QStringLiteral("N@a#1"), QStringLiteral("N@b#2"), QStringLiteral("N@a#3"), QStringLiteral("O@a#4")}},
  };
  observe(QStringLiteral("N"));
  observe(QStringLiteral("O"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    delivered.clear();
    queue.enqueue(make(QStringLiteral("N"), a, 1), NotificationQueue::PostingStyle::asap, c.mask);
    queue.enqueue(make(QStringLiteral("N"), b, 2), NotificationQueue::PostingStyle::asap, c.mask);
    queue.enqueue(make(QStringLiteral("N"), a, 3), NotificationQueue::PostingStyle::asap, c.mask);
    queue.enqueue(make(QStringLiteral("O"), a, 4), NotificationQueue::PostingStyle::asap, c.mask);
    EXPECT_TRUE(delivered.empty());  // nothing before the event loop runs
    settle();
    EXPECT_EQ(delivered, c.expected);
  }
}

TEST_F(NotificationQueueTest, PostingStylesKeepTheirOrder) {
  observe(QStringLiteral("idle"));
  observe(QStringLiteral("asap"));
  observe(QStringLiteral("now"));
  // Enqueued in the reverse of the expected order. The now style is posted inside enqueue, before
  // the loop runs.
  queue.enqueue(make(QStringLiteral("idle")), NotificationQueue::PostingStyle::whenIdle);
  queue.enqueue(make(QStringLiteral("asap")), NotificationQueue::PostingStyle::asap);
  queue.enqueue(make(QStringLiteral("now")), NotificationQueue::PostingStyle::now);
  EXPECT_EQ(delivered, (std::vector<QString>{QStringLiteral("now")}));
  settle();
  EXPECT_EQ(delivered,
            (std::vector<QString>{QStringLiteral("now"), QStringLiteral("asap"), QStringLiteral("idle")}));

  // Qt's queue need not hold events in their priority order: after a pass
  // over one type of event, and the removal of events it did not deliver,
  // an event posted later goes behind everything, a low one included.
  delivered.clear();
  {
    QObject gone;
    // The pass for DeferredDelete skips these four User events, and they are removed when gone is
    // destroyed. The inner scope makes that happen before the two enqueues below.
    for (int i = 0; i < 4; ++i) QCoreApplication::postEvent(&gone, new QEvent(QEvent::User));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  queue.enqueue(make(QStringLiteral("idle")), NotificationQueue::PostingStyle::whenIdle);
  queue.enqueue(make(QStringLiteral("asap")), NotificationQueue::PostingStyle::asap);
  settle();
  EXPECT_EQ(delivered, (std::vector<QString>{QStringLiteral("asap"), QStringLiteral("idle")}));
}

TEST_F(NotificationQueueTest, PostingNowWithCoalescingDropsWaitingMatches) {
  observe(QStringLiteral("N"));
  queue.enqueue(make(QStringLiteral("N"), a, 1), NotificationQueue::PostingStyle::asap);
  queue.enqueue(make(QStringLiteral("N"), a, 2), NotificationQueue::PostingStyle::whenIdle);
  queue.enqueue(make(QStringLiteral("N"), b, 3), NotificationQueue::PostingStyle::asap);
  // No mask is named, and matching is by name and sender: 1 and 2 are dropped although their
  // styles differ, while 3 from b keeps waiting.
  queue.enqueue(make(QStringLiteral("N"), a, 4), NotificationQueue::PostingStyle::now);
  EXPECT_EQ(delivered, (std::vector<QString>{QStringLiteral("N@a#4")}));
  settle();
  EXPECT_EQ(delivered, (std::vector<QString>{QStringLiteral("N@a#4"), QStringLiteral("N@b#3")}));

  delivered.clear();
  queue.enqueue(make(QStringLiteral("N"), a, 5), NotificationQueue::PostingStyle::asap);
  // The given notification is just a pattern. It carries no tag, yet 5 is removed, since the
  // sender is what gets compared.
  queue.dequeueNotificationsMatching(make(QStringLiteral("N"), a), NotificationQueue::coalesceOnSender);
  settle();
  EXPECT_TRUE(delivered.empty());
}

TEST_F(NotificationQueueTest, ObserversEnqueueIntoALaterPassAndOtherThreadsReachTheMainThread) {
  std::vector<Qt::HANDLE> threads;
  subscriptions.push_back(center.addObserver(QStringLiteral("first"), nullptr, [&](const Notification&) {
    delivered.push_back(QStringLiteral("first"));
    threads.push_back(QThread::currentThreadId());
    queue.enqueue(make(QStringLiteral("second")), NotificationQueue::PostingStyle::asap);
  }));
  observe(QStringLiteral("second"));
  // The thread is joined before the loop is pumped, so first is waiting by then and has to be
  // delivered on the pumping thread, not on the one that enqueued it.
  std::thread([&] {
    queue.enqueue(make(QStringLiteral("first")), NotificationQueue::PostingStyle::asap);
  }).join();
  ASSERT_TRUE(vantry::test::pumpMainUntil([&] { return delivered.size() == 2; }));
  EXPECT_EQ(delivered, (std::vector<QString>{QStringLiteral("first"), QStringLiteral("second")}));
  EXPECT_EQ(threads.front(), QThread::currentThreadId());
}
