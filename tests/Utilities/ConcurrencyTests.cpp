/*
 * Exercises main-thread calls, the recursive lock, operation states, queues and cancellation,
 * using real threads. ManualOperation stays executing until the test finishes it, which lets a
 * test hold a queue slot or a dependency open for as long as it needs. Block operations receive a
 * CancelSwitch and finish when their block returns. Results cross threads through atomics, mutexes
 * and gates, and queues are drained before the locals their blocks refer to go away.
 */
#include "Utilities/AsynchronousOperation.h"
#include "Utilities/CancelSwitch.h"
#include "Utilities/CancellableBlockOperation.h"
#include "Utilities/Concurrency.h"
#include "Utilities/SerialOperationQueue.h"
#include "platform/CancellationToken.h"
#include "tests/common/TestSupport.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using platform::Operation;
using vantry::AsynchronousOperation;
using vantry::CancellableBlockOperation;
using vantry::CancelSwitch;
using vantry::OperationState;
using vantry::SerialOperationQueue;

using vantry::test::Gate;
using vantry::test::waitUntil;

namespace {

// Runs `fn` on a new thread and pumps the main loop until it returns, so that
// work it sends to the main queue can run.
template <class F>
auto onWorker(F fn) -> decltype(fn()) {
  // The async policy is required: a deferred task would never report ready, and the pump below
  // would run until it gave up.
  auto future = std::async(std::launch::async, std::move(fn));
  EXPECT_TRUE(vantry::test::pumpMainUntil([&] { return future.wait_for(0ms) == std::future_status::ready; }));
  // Blocks if the pump gave up early, and rethrows whatever fn threw.
  return future.get();
}

// An asynchronous operation whose work ends when the test calls finish().
class ManualOperation : public AsynchronousOperation {
 public:
  // Atomic because a queue may call execute() on one of its own threads while the test reads the
  // count.
  std::atomic<int> executions{0};

 protected:
  // Returns without calling finish(), so the operation stays in the executing state.
  void execute() override { ++executions; }
};

}  // namespace

TEST(DoOnMainOrNil, RunsOnlyOnTheMainThread) {
  EXPECT_EQ(vantry::doOnMainOrNil([] { return 3; }), std::optional<int>(3));
  // A closure that answers an optional gives that optional, not a nested one.
  const std::optional<int> none = vantry::doOnMainOrNil([] { return std::optional<int>(); });
  EXPECT_FALSE(none);

  std::atomic<bool> ran{false};
  // The closure must not run at all off the main thread. The check is for an empty optional: had
  // the closure run, the optional would hold true and ran would be set.
  const auto fromWorker = onWorker([&] { return vantry::doOnMainOrNil([&] { return ran = true; }); });
  EXPECT_FALSE(fromWorker);
  const auto optionalFromWorker = onWorker(
      [&] { return vantry::doOnMainOrNil([&] { return std::optional<int>((ran = true) ? 1 : 0); }); });
  EXPECT_FALSE(optionalFromWorker);
  EXPECT_FALSE(ran);
}

TEST(RecursiveLock, NestsOnOneThreadAndExcludesOthers) {
  vantry::RecursiveLock lock;
  const int result = lock.perform([&] {
    return lock.perform([&] {
      // The attempt has to come from another thread, since the owner of a recursive lock could
      // simply take it again. get() waits for the answer while both levels are still held.
      const bool otherThreadGotIt = std::async(std::launch::async, [&] { return lock.tryLock(); }).get();
      EXPECT_FALSE(otherThreadGotIt);
      return 5;
    });
  });
  EXPECT_EQ(result, 5);

  // Two nested performs need two releases before another thread can get in. The thread that took
  // the lock also gives it back, as a mutex requires.
  const bool freeAfterwards = std::async(std::launch::async, [&] {
                                const bool got = lock.tryLock();
                                if (got) lock.unlock();
                                return got;
                              }).get();
  EXPECT_TRUE(freeAfterwards);
}

TEST(RecursiveLock, IsReleasedWhenTheClosureThrows) {
  vantry::RecursiveLock lock;
  // The exception leaves through both levels of perform, and each must release its hold on the
  // way. If either did not, the attempt from another thread below would fail.
  EXPECT_THROW(lock.perform([&] { lock.perform([]() -> int { throw std::runtime_error("inner"); }); }),
               std::runtime_error);
  const bool free = std::async(std::launch::async, [&] {
                      const bool got = lock.tryLock();
                      if (got) lock.unlock();
                      return got;
                    }).get();
  EXPECT_TRUE(free);
}

TEST(OperationState, RawValues) {
  struct Case {
    int raw;
    std::optional<OperationState> state;
  };
  // 0, 1 and 2 map to states and back. The neighbours 3 and -1 mark both ends of the range and
  // give nothing.
  const std::vector<Case> cases = {{0, OperationState::ready},
                                   {1, OperationState::executing},
                                   {2, OperationState::finished},
                                   {3, std::nullopt},
                                   {-1, std::nullopt}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.raw);
    EXPECT_EQ(OperationState::fromRaw(c.raw), c.state);
    if (c.state) {
      EXPECT_EQ(c.state->rawValue(), c.raw);
    }
  }
}

TEST(AsynchronousOperation, CancelledBeforeStartFinishesWithoutExecuting) {
  auto operation = std::make_shared<ManualOperation>();
  operation->cancel();
  // Cancelling does not take readiness away, so a queue can still start the operation and see it
  // finish.
  EXPECT_TRUE(operation->isReady());
  operation->start();
  EXPECT_EQ(operation->executions, 0);
  EXPECT_TRUE(operation->isFinished());
  EXPECT_FALSE(operation->isExecuting());
  EXPECT_EQ(operation->state(), OperationState::finished);
}

TEST(AsynchronousOperation, StateChangesAreReportedForEveryDerivedFlag) {
  auto operation = std::make_shared<ManualOperation>();
  std::mutex mutex;
  QStringList events;
  // Observers are expected to run on the thread that changes the state, which here is the test's
  // own.
  const auto writer = std::this_thread::get_id();
  bool otherThread = false;
  for (const QString& key :
       {QStringLiteral("state"), QStringLiteral("isExecuting"), QStringLiteral("isFinished")}) {
    // The key is copied because the list being looped over is gone by the time the observers run.
    operation->addObserver(key, [&, key](Operation::KeyChange change) {
      std::lock_guard lock(mutex);
      otherThread = otherThread || std::this_thread::get_id() != writer;
      if (key == QLatin1String("state")) {
        // Before the write the old state is still readable.
        events.push_back(QStringLiteral("state:%1:%2")
                             .arg(change == Operation::KeyChange::willChange ? QStringLiteral("will")
                                                                             : QStringLiteral("did"))
                             .arg(operation->state().rawValue()));
      } else if (change == Operation::KeyChange::didChange) {
        // Only the later of the two notices is noted for a derived flag, which gives one entry per
        // flag and transition.
        events.push_back(key);
      }
    });
  }
  EXPECT_TRUE(operation->isAsynchronous());
  operation->start();
  EXPECT_EQ(operation->executions, 1);
  EXPECT_TRUE(operation->isExecuting());
  EXPECT_FALSE(operation->isFinished());
  operation->finish();
  EXPECT_TRUE(operation->isFinished());
  EXPECT_FALSE(otherThread);
  // start() moves the state from 0 to 1 and finish() from 1 to 2. Each time the state notices come
  // first, then both flags, including isFinished on start, where its value stays false.
  EXPECT_EQ(events, (QStringList{QStringLiteral("state:will:0"), QStringLiteral("state:did:1"),
                                 QStringLiteral("isExecuting"), QStringLiteral("isFinished"),
                                 QStringLiteral("state:will:1"), QStringLiteral("state:did:2"),
                                 QStringLiteral("isExecuting"), QStringLiteral("isFinished")}));
  operation->waitUntilFinished();
}

TEST(AsynchronousOperation, ReadyNeedsTheReadyStateAndFinishedDependencies) {
  auto dependency = std::make_shared<ManualOperation>();
  auto operation = std::make_shared<ManualOperation>();
  operation->addDependency(dependency);
  EXPECT_FALSE(operation->isReady());
  dependency->start();
  EXPECT_FALSE(operation->isReady());
  dependency->finish();
  // Finishing the dependency is what makes the operation ready; merely starting it was not enough.
  // Once the operation has itself started, it is no longer ready, although its dependency is still
  // finished.
  EXPECT_TRUE(operation->isReady());
  operation->start();
  EXPECT_FALSE(operation->isReady());
}

TEST(AsynchronousOperation, KeepsItsQueueSlotUntilItFinishes) {
  platform::OperationQueue queue;
  queue.setMaxConcurrentOperationCount(1);
  auto slow = std::make_shared<ManualOperation>();
  std::atomic<bool> nextRan{false};
  // Independent of `slow`: only the slot keeps it waiting.
  auto next = std::make_shared<CancellableBlockOperation>([&](const CancelSwitch&) { nextRan = true; });
  queue.addOperation(slow);
  queue.addOperation(next);

  ASSERT_TRUE(waitUntil([&] { return slow->executions == 1; }));
  // Gives the queue time to start the next operation wrongly. execute() has returned by now, so
  // only the unfinished state still holds the slot.
  std::this_thread::sleep_for(20ms);
  EXPECT_FALSE(nextRan);
  EXPECT_EQ(queue.operationCount(), 2);
  // finish() is called from a thread that is neither the test's nor the queue's, since
  // asynchronous work may end anywhere.
  std::thread([&] { slow->finish(); }).join();
  queue.waitUntilAllOperationsAreFinished();
  EXPECT_TRUE(nextRan);
}

TEST(SerialOperationQueue, EachOperationDependsOnThePreviousOneStillQueued) {
  SerialOperationQueue queue;
  EXPECT_EQ(queue.maxConcurrentOperationCount(), 1);
  auto a = std::make_shared<ManualOperation>();
  auto b = std::make_shared<ManualOperation>();
  queue.addOperation(a);
  queue.addOperation(b);
  // The link is made while adding, because A is unfinished and so still in the queue.
  EXPECT_EQ(b->dependencies(), (std::vector<std::shared_ptr<Operation>>{a}));
  ASSERT_TRUE(waitUntil([&] { return a->executions == 1; }));
  EXPECT_EQ(b->executions, 0);
  a->finish();
  ASSERT_TRUE(waitUntil([&] { return b->executions == 1; }));
  b->finish();
  // C must be added only after both have left, or it would depend on the one still queued.
  queue.waitUntilAllOperationsAreFinished();

  // A and B have left the queue: C gets no dependency.
  auto c = vantry::addCancellable(queue, [](const CancelSwitch&) {});
  EXPECT_TRUE(c->dependencies().empty());
  queue.waitUntilAllOperationsAreFinished();
}

TEST(SerialOperationQueue, KeepsTheOrderOfAddingWhenAnEarlierOperationIsNotReady) {
  SerialOperationQueue queue;
  std::mutex mutex;
  std::vector<int> order;
  auto outside = std::make_shared<ManualOperation>();  // never in the queue
  auto first = std::make_shared<CancellableBlockOperation>([&](const CancelSwitch&) {
    std::lock_guard lock(mutex);
    order.push_back(1);
  });
  // Added before queueing, so the queue meets an operation that is not ready.
  first->addDependency(outside);
  queue.addOperation(first);
  // Each of these depends on the one added before it, so 2 waits for 1, which waits for the
  // outside operation. Without that chain the ready blocks 2 to 4 would overtake 1.
  for (int i = 2; i <= 4; ++i) {
    vantry::addCancellable(queue, [&, i](const CancelSwitch&) {
      std::lock_guard lock(mutex);
      order.push_back(i);
    });
  }
  std::this_thread::sleep_for(20ms);
  EXPECT_TRUE(order.empty());
  // Driven by hand, as no queue will start it; finishing it releases the whole chain.
  outside->start();
  outside->finish();
  queue.waitUntilAllOperationsAreFinished();
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 4}));
}

TEST(CancelSwitch, NeverAndTaskBased) {
  const CancelSwitch never = CancelSwitch::never();
  EXPECT_FALSE(never.shouldCancel());
  EXPECT_FALSE(never.shouldCancel());

  // The switch consults the current task whenever it is asked, so one switch answers false outside
  // a task, false inside the scope, and true once that scope's token is cancelled.
  const CancelSwitch taskBased = CancelSwitch::taskBased();
  EXPECT_FALSE(taskBased.shouldCancel());  // outside any task
  platform::CancellationToken token;
  platform::CancellationToken::Scope scope(token);
  EXPECT_FALSE(taskBased.shouldCancel());
  token.cancel();
  EXPECT_TRUE(taskBased.shouldCancel());
}

// Two gates fix the order: the block takes its first reading, the test cancels, and only then does
// the block read again.
TEST(CancellableBlockOperation, CancelDuringTheBlockFlipsTheSwitch) {
  SerialOperationQueue queue;
  Gate started;
  Gate cancelled;
  std::atomic<int> runs{0};
  // Both flags start at the opposite of the expected value, so a block that never ran can't pass.
  std::atomic<bool> before{true};
  std::atomic<bool> after{false};
  auto operation = vantry::addCancellable(queue, [&](const CancelSwitch& cancelSwitch) {
    ++runs;
    before = cancelSwitch.shouldCancel();
    started.open();
    cancelled.wait();
    // Read twice to show that asking does not reset the answer.
    after = cancelSwitch.shouldCancel() && cancelSwitch.shouldCancel();
  });
  started.wait();
  operation->cancel();
  cancelled.open();
  queue.waitUntilAllOperationsAreFinished();
  EXPECT_EQ(runs, 1);
  EXPECT_FALSE(before);
  EXPECT_TRUE(after);
  // Cancelling does not interrupt a running block; the operation finishes when the block returns.
  EXPECT_TRUE(operation->isFinished());
}

TEST(CancellableBlockOperation, CancelledBeforeItRunsSkipsTheBlock) {
  std::atomic<int> runs{0};
  auto operation = std::make_shared<CancellableBlockOperation>([&](const CancelSwitch&) { ++runs; });
  operation->cancel();
  // Even a cancelled operation has to reach finished when started, or anything waiting for it
  // would wait forever.
  operation->start();
  EXPECT_EQ(runs, 0);
  EXPECT_TRUE(operation->isFinished());
}

TEST(CancellableBlockOperation, SwitchAnswersFalseOnceTheOperationIsGone) {
  std::optional<CancelSwitch> kept;
  auto operation = std::make_shared<CancellableBlockOperation>(
      [&](const CancelSwitch& cancelSwitch) { kept = cancelSwitch; });
  operation->start();
  operation->cancel();
  ASSERT_TRUE(kept);
  EXPECT_TRUE(kept->shouldCancel());
  // Drops the last owner. The copied switch does not keep the operation alive, and with nothing
  // left to ask it answers false, although it answered true a moment before.
  operation.reset();
  EXPECT_FALSE(kept->shouldCancel());
}
