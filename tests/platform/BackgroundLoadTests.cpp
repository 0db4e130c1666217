/*
 * Runs loads on pool threads and checks where, and whether, their results come back. Tests that
 * need work in flight park it in a gate, wait until it has been entered, and then replace, cancel
 * or orphan the load. Work reports through atomics because it runs off the main thread, while
 * delivery callbacks can write plain variables because they run on the thread that pumps. To show
 * that nothing was delivered, a test first pumps until the pool is idle; an earlier look could
 * pass just because the result was still on its way.
 */
#include "platform/BackgroundLoad.h"
#include "tests/common/TestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using platform::BackgroundLoad;
using platform::CancellationToken;

namespace {

// Work that holds its pool thread until the test opens the gate or the
// load's token is cancelled, and says which ended it.
struct HeldWork {
  std::atomic<bool> open{false};
  std::atomic<bool> entered{false};
  std::atomic<bool> sawCancellation{false};

  int wait() {
    entered = true;
    // Polls about once a millisecond for the calling thread's token, so this must run inside the
    // load's own work. The gate is looked at first: once open, the result is 1 even if a cancel
    // has come too.
    while (!open) {
      if (CancellationToken::isCurrentCancelled()) {
        sawCancellation = true;
        return -1;
      }
      std::this_thread::sleep_for(1ms);
    }
    return 1;
  }
};

struct Owner : QObject {
  // Members are destroyed before the base class, so deleting the owner ends the load first and the
  // QObject it was built with afterwards.
  BackgroundLoad load{this};
};

}  // namespace

TEST(BackgroundLoad, HandsTheResultToTheMainThreadWithTheTokenInstalledForTheWork) {
  QObject owner;
  BackgroundLoad load(&owner);
  // Both flags start at the value the test rejects, so work that never ran cannot pass.
  std::atomic<bool> workHadToken{false};
  std::atomic<bool> workOnMain{true};
  std::vector<int> delivered;
  bool doneOnMain = false;
  load.start(
      [&] {
        workHadToken = CancellationToken::current().has_value();
        workOnMain = QThread::currentThread() == QCoreApplication::instance()->thread();
        return 7;
      },
      [&](int value) {
        doneOnMain = QThread::currentThread() == QCoreApplication::instance()->thread();
        delivered.push_back(value);
        // The slot is free again: a read followed by its comparison starts
        // the second load from the first one's result.
        EXPECT_FALSE(load.isRunning());
        // Only 7 starts another load, and the second callback starts none, so the deliveries end
        // at 7, 8.
        if (value == 7) load.start([] { return 8; }, [&](int next) { delivered.push_back(next); });
      });
  EXPECT_TRUE(load.isRunning());
  ASSERT_TRUE(vantry::test::pumpMainUntil([&] { return delivered.size() == 2; }));
  EXPECT_EQ(delivered, (std::vector<int>{7, 8}));
  EXPECT_TRUE(workHadToken);
  EXPECT_FALSE(workOnMain);
  EXPECT_TRUE(doneOnMain);
  EXPECT_FALSE(load.isRunning());
}

TEST(BackgroundLoad, ANewStartCancelsTheLoadInFlightWhoseResultIsNeverDelivered) {
  QObject owner;
  BackgroundLoad load(&owner);
  HeldWork gate;
  std::vector<int> delivered;
  load.start([&] { return gate.wait(); }, [&](int value) { delivered.push_back(value); });
  // Without this wait the second start could overtake the first work before it ran, and
  // sawCancellation might stay false.
  ASSERT_TRUE(vantry::test::waitUntil([&] { return gate.entered.load(); }));
  load.start([] { return 2; }, [&](int value) { delivered.push_back(value); });
  // The superseded work sees its token cancelled: an engine stops there.
  EXPECT_TRUE(vantry::test::waitUntil([&] { return gate.sawCancellation.load(); }));
  ASSERT_TRUE(vantry::test::pumpMainUntil([&] { return !delivered.empty(); }));
  ASSERT_TRUE(vantry::test::pumpMainUntilPoolIdle());
  EXPECT_EQ(delivered, (std::vector<int>{2}));
}

TEST(BackgroundLoad, AnExplicitCancelDeliversNothing) {
  QObject owner;
  BackgroundLoad load(&owner);
  HeldWork gate;
  bool delivered = false;
  load.start([&] { return gate.wait(); }, [&](int) { delivered = true; });
  ASSERT_TRUE(vantry::test::waitUntil([&] { return gate.entered.load(); }));
  load.cancel();
  EXPECT_FALSE(load.isRunning());
  EXPECT_TRUE(vantry::test::waitUntil([&] { return gate.sawCancellation.load(); }));
  ASSERT_TRUE(vantry::test::pumpMainUntilPoolIdle());
  EXPECT_FALSE(delivered);
}

TEST(BackgroundLoad, AnOwnerDestroyedWhileItsLoadRunsCancelsItAndGetsNothing) {
  auto owner = std::make_unique<Owner>();
  HeldWork gate;
  auto delivered = std::make_shared<std::atomic<bool>>(false);
  owner->load.start([&] { return gate.wait(); }, [delivered](int) { *delivered = true; });
  ASSERT_TRUE(vantry::test::waitUntil([&] { return gate.entered.load(); }));
  owner.reset();
  EXPECT_TRUE(vantry::test::waitUntil([&] { return gate.sawCancellation.load(); }));
  ASSERT_TRUE(vantry::test::pumpMainUntilPoolIdle());
  EXPECT_FALSE(*delivered);
}

TEST(BackgroundLoad, AResultThatArrivesAfterItsOwnerIsGoneIsDropped) {
  // The slot outlives its owner here: the work ends normally, its result
  // reaches the main thread, and no one takes it.
  auto owner = std::make_unique<QObject>();
  BackgroundLoad load(owner.get());
  HeldWork gate;
  bool delivered = false;
  load.start([&] { return gate.wait(); }, [&](int) { delivered = true; });
  ASSERT_TRUE(vantry::test::waitUntil([&] { return gate.entered.load(); }));
  owner.reset();
  // Opened only after the owner is gone, so the work returns 1 with its token untouched and the
  // missing delivery is down to the owner alone.
  gate.open = true;
  ASSERT_TRUE(vantry::test::pumpMainUntilPoolIdle());
  EXPECT_FALSE(gate.sawCancellation);
  EXPECT_FALSE(delivered);
}
