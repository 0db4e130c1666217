/*
 * Exercises operations, the queue that runs them and per-thread cancellation tokens, checking only
 * what their public calls show. FunctionOperation counts each entry into main() before calling the
 * supplied function, which separates a skipped body from one that ran, and KeyRecorder turns
 * observer callbacks into an ordered list to compare. The first group of tests drives an operation
 * by hand on the calling thread; the queue tests share atomics or a mutex with the workers and
 * wait for the work to end before they read the results.
 */
#include "platform/CancellationToken.h"
#include "platform/Operation.h"
#include "platform/OperationQueue.h"

#include "tests/common/TestSupport.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using platform::CancellationToken;
using platform::Operation;
using platform::OperationQueue;

using vantry::test::Gate;
using vantry::test::waitUntil;

namespace {

// A plain operation running a function as its work.
class FunctionOperation : public Operation {
 public:
  explicit FunctionOperation(std::function<void()> work) : m_work(std::move(work)) {}
  // Atomic because a worker raises it while the test thread polls it, as the cancel-all test does.
  std::atomic<int> runs{0};

 protected:
  void main() override {
    // Counted before the work, so the count is already 1 while the body still blocks, and a body
    // that throws is counted too.
    ++runs;
    m_work();
  }

 private:
  std::function<void()> m_work;
};

std::shared_ptr<FunctionOperation> makeOperation(std::function<void()> work = [] {}) {
  return std::make_shared<FunctionOperation>(std::move(work));
}

// Records "key:will" / "key:did" for the keys it watches.
class KeyRecorder {
 public:
  // Each callback keeps this recorder's address and is not removed here, so a watched key must not
  // change once the recorder is gone.
  KeyRecorder(Operation& operation, const QStringList& keys) {
    for (const QString& key : keys) {
      operation.addObserver(key, [this, key](Operation::KeyChange change) {
        std::lock_guard lock(m_mutex);
        m_events.push_back(key + (change == Operation::KeyChange::willChange ? QStringLiteral(":will")
                                                                             : QStringLiteral(":did")));
      });
    }
  }
  QStringList events() const {
    std::lock_guard lock(m_mutex);
    return m_events;
  }

 private:
  mutable std::mutex m_mutex;
  QStringList m_events;
};

}  // namespace

TEST(Operation, StartRunsMainAndReportsEachFlagChange) {
  std::shared_ptr<FunctionOperation> operation;
  bool executingDuringMain = false;
  operation = makeOperation([&] { executingDuringMain = operation->isExecuting(); });
  KeyRecorder recorder(*operation, {QStringLiteral("isExecuting"), QStringLiteral("isFinished")});
  int completions = 0;
  operation->setCompletionBlock([&] {
    ++completions;
    EXPECT_TRUE(operation->isFinished());
  });

  EXPECT_TRUE(operation->isReady());
  EXPECT_FALSE(operation->isAsynchronous());
  operation->start();

  EXPECT_EQ(operation->runs, 1);
  EXPECT_TRUE(executingDuringMain);
  EXPECT_TRUE(operation->isFinished());
  EXPECT_FALSE(operation->isExecuting());
  EXPECT_EQ(completions, 1);
  // Both will events of the last step come before its two did events: leaving isExecuting and
  // entering isFinished are announced as one change, not one after the other.
  EXPECT_EQ(recorder.events(),
            (QStringList{QStringLiteral("isExecuting:will"), QStringLiteral("isExecuting:did"),
                         QStringLiteral("isExecuting:will"), QStringLiteral("isFinished:will"),
                         QStringLiteral("isExecuting:did"), QStringLiteral("isFinished:did")}));
  // Waiting on an operation that has already finished must return at once; otherwise the test
  // hangs here.
  operation->waitUntilFinished();
}

TEST(Operation, CancelledBeforeStartFinishesWithoutRunning) {
  auto operation = makeOperation();
  KeyRecorder recorder(*operation, {QStringLiteral("isCancelled"), QStringLiteral("isExecuting")});
  operation->cancel();
  operation->cancel();
  EXPECT_TRUE(operation->isCancelled());
  // Here start() skips the body but still ends in isFinished, which dependents and waiters rely
  // on.
  operation->start();
  EXPECT_EQ(operation->runs, 0);
  EXPECT_TRUE(operation->isFinished());
  // Cancelling twice reports once; the operation never executed.
  EXPECT_EQ(recorder.events(),
            (QStringList{QStringLiteral("isCancelled:will"), QStringLiteral("isCancelled:did")}));
}

TEST(Operation, MainThatThrowsStillFinishes) {
  auto operation = makeOperation([] { throw std::runtime_error("boom"); });
  // The exception reaches the caller of start(), so the flags have to be settled on that way out
  // as well as after a normal return.
  EXPECT_THROW(operation->start(), std::runtime_error);
  EXPECT_TRUE(operation->isFinished());
  EXPECT_FALSE(operation->isExecuting());
}

TEST(Operation, ReadyOnlyOnceEveryDependencyHasFinished) {
  auto first = makeOperation();
  auto second = makeOperation();
  auto dependent = makeOperation();
  dependent->addDependency(first);
  dependent->addDependency(second);
  // Attached after both dependencies are added, so that the count below holds only what their
  // finishing causes.
  KeyRecorder recorder(*dependent, {QStringLiteral("isReady")});

  EXPECT_FALSE(dependent->isReady());
  first->start();
  EXPECT_FALSE(dependent->isReady());
  second->start();
  EXPECT_TRUE(dependent->isReady());
  // The dependent was told each time one of its dependencies finished.
  EXPECT_EQ(recorder.events().count(QStringLiteral("isReady:did")), 2);
  EXPECT_EQ(dependent->dependencies().size(), 2u);

  auto pending = makeOperation();
  dependent->addDependency(pending);
  EXPECT_FALSE(dependent->isReady());
  dependent->removeDependency(pending);
  EXPECT_TRUE(dependent->isReady());
}

TEST(Operation, CancelMakesAnOperationWithPendingDependenciesReady) {
  auto dependency = makeOperation();
  auto dependent = makeOperation();
  dependent->addDependency(dependency);
  ASSERT_FALSE(dependent->isReady());
  // Cancelling overrides the wait for dependencies, so that start() can take the operation to
  // finished without its body.
  dependent->cancel();
  EXPECT_TRUE(dependent->isReady());
  dependent->start();
  EXPECT_TRUE(dependent->isFinished());
  EXPECT_EQ(dependent->runs, 0);
}

TEST(Operation, RemovedObserverIsNotCalledAgain) {
  auto operation = makeOperation();
  int calls = 0;
  const auto id =
      operation->addObserver(QStringLiteral("isCancelled"), [&](Operation::KeyChange) { ++calls; });
  operation->removeObserver(id);
  operation->cancel();
  EXPECT_EQ(calls, 0);
}

TEST(OperationQueue, NeverRunsMoreThanTheMaximumAtOnce) {
  struct Case {
    const char* name;
    int maximum;
  };
  for (const Case& c : {Case{"serial", 1}, Case{"three", 3}}) {
    SCOPED_TRACE(c.name);
    OperationQueue queue;
    queue.setMaxConcurrentOperationCount(c.maximum);
    EXPECT_EQ(queue.maxConcurrentOperationCount(), c.maximum);
    std::atomic<int> running{0};
    std::atomic<int> peak{0};
    std::atomic<int> done{0};
    for (int i = 0; i < 24; ++i) {
      queue.addOperation(makeOperation([&] {
        // Each body raises running and then lifts peak to the value it got, so peak ends as the
        // largest number of bodies seen at once.
        const int now = ++running;
        int seen = peak;
        // A failed exchange reloads seen. With now 3 and seen 1, another thread storing 2 makes
        // this try again with seen 2; if it stored 3, the loop ends.
        while (now > seen && !peak.compare_exchange_weak(seen, now)) {
        }
        // Keeps the bodies alive long enough to overlap, which the check for a peak above 1
        // depends on.
        std::this_thread::sleep_for(2ms);
        --running;
        ++done;
      }));
    }
    queue.waitUntilAllOperationsAreFinished();
    EXPECT_EQ(done, 24);
    EXPECT_EQ(queue.operationCount(), 0);
    EXPECT_LE(peak, c.maximum);
    if (c.maximum > 1) {
      EXPECT_GT(peak, 1);
    }
  }
}

TEST(OperationQueue, RunsOnWorkerThreadsInOrderOfAddingWhenSerial) {
  OperationQueue queue;
  queue.setMaxConcurrentOperationCount(1);
  std::mutex mutex;
  std::vector<int> order;
  bool onCallerThread = false;
  const auto caller = std::this_thread::get_id();
  for (int i = 0; i < 20; ++i) {
    // The index is copied, since the loop may have moved on by the time a worker runs the body.
    queue.addOperation(makeOperation([&, i] {
      std::lock_guard lock(mutex);
      onCallerThread = onCallerThread || std::this_thread::get_id() == caller;
      order.push_back(i);
    }));
  }
  queue.waitUntilAllOperationsAreFinished();
  ASSERT_EQ(order.size(), 20u);
  for (int i = 0; i < 20; ++i) EXPECT_EQ(order[size_t(i)], i);
  EXPECT_FALSE(onCallerThread);
}

TEST(OperationQueue, WaitsForDependenciesAndListsPendingOperationsInOrder) {
  OperationQueue queue;
  std::atomic<bool> firstDone{false};
  std::atomic<bool> sawFirstDone{false};
  auto first = makeOperation([&] { firstDone = true; });
  auto second = makeOperation([&] { sawFirstDone = firstDone.load(); });
  second->addDependency(first);

  // One at a time for now: once an operation added later has finished, the
  // dependent was passed over, not merely not reached yet.
  queue.setMaxConcurrentOperationCount(1);
  queue.addOperation(second);
  auto later = makeOperation();
  queue.addOperation(later);
  later->waitUntilFinished();
  EXPECT_EQ(second->runs, 0);
  // An operation may be reported finished shortly before the queue takes it off its list, so the
  // size is polled.
  ASSERT_TRUE(waitUntil([&] { return queue.operations().size() == 1u; }));

  // Not yet in the queue: the dependent waits for it all the same.
  queue.setMaxConcurrentOperationCount(0);
  // With a maximum of 0 nothing starts, so both operations stay listed and their order of adding
  // can be compared.
  queue.addOperation(first);
  EXPECT_EQ(queue.operations(), (std::vector<std::shared_ptr<Operation>>{second, first}));
  queue.setMaxConcurrentOperationCount(OperationQueue::kDefaultMaxConcurrentOperationCount);
  queue.waitUntilAllOperationsAreFinished();
  EXPECT_TRUE(sawFirstDone);
  EXPECT_TRUE(queue.operations().empty());
}

TEST(OperationQueue, CancelAllLetsPendingOperationsFinishWithoutRunning) {
  OperationQueue queue;
  queue.setMaxConcurrentOperationCount(1);
  Gate gate;
  std::atomic<bool> sawCancel{false};
  auto running = std::make_shared<FunctionOperation>([&] {
    // Holds the body, and with it the queue's only slot, until the test has cancelled everything.
    gate.wait();
    sawCancel = true;
  });
  auto blocker = makeOperation();
  auto waiting = makeOperation();
  waiting->addDependency(blocker);  // never finishes: only cancelling frees it
  auto pending = makeOperation();
  queue.addOperation(running);
  queue.addOperation(waiting);
  queue.addOperation(pending);
  // Its body has begun: executing alone is not enough, as a cancel that comes
  // before main() is called skips the body.
  ASSERT_TRUE(waitUntil([&] { return running->runs == 1; }));

  queue.cancelAllOperations();
  EXPECT_TRUE(running->isCancelled());
  // Cancelling does not interrupt a body already running; without opening the gate the wait below
  // would not end.
  gate.open();
  queue.waitUntilAllOperationsAreFinished();
  EXPECT_TRUE(sawCancel);
  EXPECT_EQ(waiting->runs, 0);
  EXPECT_EQ(pending->runs, 0);
  EXPECT_TRUE(waiting->isFinished());
  EXPECT_TRUE(pending->isFinished());
}

TEST(OperationQueue, DestroyingTheQueueRunsWhatItHolds) {
  // Declared outside the block so that it outlives the queue, whose destructor is expected to wait
  // for all six bodies.
  std::atomic<int> done{0};
  {
    OperationQueue queue;
    queue.setMaxConcurrentOperationCount(2);
    for (int i = 0; i < 6; ++i) {
      queue.addOperation(makeOperation([&] {
        std::this_thread::sleep_for(2ms);
        ++done;
      }));
    }
  }
  EXPECT_EQ(done, 6);
}

TEST(OperationQueue, CompletionBlockRunsAfterTheOperationFinished) {
  OperationQueue queue;
  auto operation = makeOperation();
  std::atomic<bool> finishedInCompletion{false};
  operation->setCompletionBlock([&] { finishedInCompletion = operation->isFinished(); });
  queue.addOperation(operation);
  // The flag is read right after this, so the wait has to last until the completion block has run,
  // not just until isFinished turns true.
  operation->waitUntilFinished();
  EXPECT_TRUE(finishedInCompletion);
  EXPECT_EQ(operation->runs, 1);
}

TEST(CancellationToken, ScopesInstallTokensForTheirThreadOnly) {
  EXPECT_FALSE(CancellationToken::current());
  EXPECT_FALSE(CancellationToken::isCurrentCancelled());

  CancellationToken outer;
  CancellationToken inner;
  {
    CancellationToken::Scope outerScope(outer);
    ASSERT_TRUE(CancellationToken::current());
    {
      CancellationToken::Scope innerScope(inner);
      inner.cancel();
      EXPECT_TRUE(CancellationToken::isCurrentCancelled());
      // Starts as true, so the check below fails unless the new thread ran and found no token.
      bool seenElsewhere = true;
      std::thread([&] { seenElsewhere = CancellationToken::current().has_value(); }).join();
      EXPECT_FALSE(seenElsewhere);
    }
    // Back to the outer token, which is a different, uncancelled flag.
    EXPECT_FALSE(CancellationToken::isCurrentCancelled());
    // Copies share one flag: cancelling this one shows through the token the scope installed.
    CancellationToken copy = outer;
    copy.cancel();
    EXPECT_TRUE(CancellationToken::current()->isCancelled());
  }
  EXPECT_FALSE(CancellationToken::current());
}
