/*
 * Exercises serial queues, the main queue and dispatch groups, mostly by letting items record what
 * they saw and then waiting for them. An empty sync serves as a barrier: on a serial queue it
 * returns after the items queued before it, so plain variables written there can be read without a
 * lock. Items for the main queue run when the test thread pumps its event loop, so those tests
 * pump instead of blocking.
 */
#include "platform/DispatchQueue.h"
#include "tests/common/TestSupport.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using platform::DispatchQueue;

TEST(DispatchQueue, RunsItemsInOrderOnOneWorkerThread) {
  DispatchQueue queue(QStringLiteral("com.quendar.test.serial"));
  std::vector<int> order;
  std::thread::id worker;
  bool sameThread = true;
  for (int i = 0; i < 100; ++i) {
    queue.async([&, i] {
      if (i == 0) worker = std::this_thread::get_id();
      sameThread = sameThread && worker == std::this_thread::get_id();
      order.push_back(i);
    });
  }
  queue.sync([] {});
  ASSERT_EQ(order.size(), 100u);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(order[size_t(i)], i);
  EXPECT_TRUE(sameThread);
  EXPECT_NE(worker, std::this_thread::get_id());
}

TEST(DispatchQueue, CurrentQueueAndMainThread) {
  DispatchQueue queue(QStringLiteral("com.quendar.test.current"));
  EXPECT_TRUE(DispatchQueue::isMainThread());
  EXPECT_EQ(DispatchQueue::current(), &DispatchQueue::main());
  const bool onQueue =
      queue.syncResult([&] { return DispatchQueue::current() == &queue && queue.isCurrent(); });
  EXPECT_TRUE(onQueue);
  EXPECT_FALSE(queue.syncResult([] { return DispatchQueue::isMainThread(); }));
}

TEST(DispatchQueue, SyncResultPassesValuesAndErrors) {
  DispatchQueue queue(QStringLiteral("com.quendar.test.sync"));
  EXPECT_EQ(queue.syncResult([] { return 42; }), 42);
  EXPECT_THROW(queue.syncResult([]() -> int { throw std::runtime_error("boom"); }), std::runtime_error);
}

TEST(DispatchQueue, AsyncAfterRunsDelayedItemsInDeadlineOrder) {
  DispatchQueue queue(QStringLiteral("com.quendar.test.after"));
  std::vector<int> order;
  const auto start = std::chrono::steady_clock::now();
  // Queued in the order 2, 1, 0 with delays of 60, 20 and 0 ms, so running by deadline gives 0, 1,
  // 2.
  queue.asyncAfter(60ms, [&] { order.push_back(2); });
  queue.asyncAfter(20ms, [&] { order.push_back(1); });
  queue.async([&] { order.push_back(0); });
  platform::DispatchGroup group;
  group.enter();
  // Due last, at 80 ms, so once the group is left the three items before it have run and order can
  // be read.
  queue.asyncAfter(80ms, [&] { group.leave(); });
  ASSERT_TRUE(group.wait(2s));
  EXPECT_GE(std::chrono::steady_clock::now() - start, 80ms);
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
}

TEST(DispatchQueue, MainQueuePostsToTheEventLoop) {
  DispatchQueue worker(QStringLiteral("com.quendar.test.tomain"));
  std::atomic<bool> ranOnMain{false};
  worker.async([&] { DispatchQueue::main().async([&] { ranOnMain = DispatchQueue::isMainThread(); }); });
  EXPECT_TRUE(vantry::test::pumpMainUntil([&] { return ranOnMain.load(); }));

  bool delayed = false;
  DispatchQueue::main().asyncAfter(10ms, [&] { delayed = true; });
  EXPECT_FALSE(delayed);
  EXPECT_TRUE(vantry::test::pumpMainUntil([&] { return delayed; }));
}

// At quit, work still in flight reaches the main queue while the
// application is destroyed and after it is gone; it is dropped, and a pool
// thread waiting for the main thread is let go.
TEST(DispatchQueue, MainQueueDropsWorkAfterTheApplicationEnds) {
  // The scenario ends the application object, which the tests in this process still need, so it
  // runs in a child and is judged by its exit and its error output.
  QProcess process;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("VANTRY_VERBOSE"), QStringLiteral("1"));
  process.setProcessEnvironment(environment);
  process.start(QStringLiteral(VANTRY_MAIN_QUEUE_AFTER_QUIT), QStringList());
  ASSERT_TRUE(process.waitForFinished(30000));
  const QByteArray errors = process.readAllStandardError();
  EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << errors.toStdString();
  EXPECT_EQ(process.exitCode(), 0) << errors.toStdString();
  EXPECT_TRUE(errors.contains("dropped work for the main queue")) << errors.toStdString();
}

TEST(DispatchQueue, SyncToMainFromWorkerWaitsForTheMainThread) {
  DispatchQueue worker(QStringLiteral("com.quendar.test.syncmain"));
  std::atomic<bool> done{false};
  int value = 0;
  worker.async([&] {
    // Blocks the worker until the main thread runs the item. The test must pump meanwhile: waiting
    // with worker.sync instead would leave both threads waiting for each other.
    value = DispatchQueue::main().syncResult([] { return DispatchQueue::isMainThread() ? 7 : -1; });
    // Set after value, so the atomic store publishes the plain int to the reader.
    done = true;
  });
  EXPECT_TRUE(vantry::test::pumpMainUntil([&] { return done.load(); }));
  EXPECT_EQ(value, 7);
}

TEST(DispatchGroup, NotifiesOnceAllMembersLeft) {
  DispatchQueue a(QStringLiteral("com.quendar.test.ga"));
  DispatchQueue b(QStringLiteral("com.quendar.test.gb"));
  platform::DispatchGroup group;
  std::atomic<int> count{0};
  for (int i = 0; i < 10; ++i) group.async(i % 2 ? a : b, [&] { ++count; });
  std::atomic<int> seenAtNotify{-1};
  group.notify(a, [&] { seenAtNotify = count.load(); });
  EXPECT_TRUE(group.wait(2s));
  // The wait covers the members; the notify block is a further item on a, and this sync lets it
  // finish.
  a.sync([] {});
  EXPECT_EQ(seenAtNotify.load(), 10);
}

TEST(DispatchQueue, DestructorRunsItemsAlreadyDue) {
  std::atomic<int> ran{0};
  {
    DispatchQueue queue(QStringLiteral("com.quendar.test.drain"));
    for (int i = 0; i < 20; ++i)
      queue.async([&] {
        std::this_thread::sleep_for(1ms);
        ++ran;
      });
    // Not due when the queue is destroyed, so it must be dropped; had it run, the count would be
    // 120 instead of 20.
    queue.asyncAfter(10s, [&] { ran += 100; });
  }
  EXPECT_EQ(ran.load(), 20);
}
