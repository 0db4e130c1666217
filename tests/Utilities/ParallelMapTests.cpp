/*
 * Checks that the parallel map calls its function once per item, stays within the pool's thread
 * limit and carries the caller's cancellation to the calls.
 */
#include "Utilities/ParallelMap.h"

#include <gtest/gtest.h>

#include <QThread>

#include <atomic>
#include <set>
#include <vector>

using namespace vantry;

namespace {

struct Item {
  int value = 0;
  int doubled = 0;
  bool sawCancellation = false;
  Qt::HANDLE thread = nullptr;
};

// Numbers the items from 0, so that each has its own expected double.
std::vector<Item> items(int count) {
  std::vector<Item> result(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) result[size_t(i)].value = i;
  return result;
}

}  // namespace

TEST(ParallelMap, EveryItemOnceOnAtMostThePoolsThreads) {
  for (int count : {0, 1, 1000}) {
    SCOPED_TRACE(count);
    std::vector<Item> work = items(count);
    std::atomic<int> calls = 0;
    parallelMap(work, [&](Item& item) {
      // Counting calls apart from the results catches an item handled twice, which the doubled
      // value alone would hide.
      ++calls;
      item.doubled = 2 * item.value;
      item.thread = QThread::currentThreadId();
    });
    EXPECT_EQ(calls, count);
    std::set<Qt::HANDLE> threads;
    for (const Item& item : work) {
      EXPECT_EQ(item.doubled, 2 * item.value);
      threads.insert(item.thread);
    }
    // One thread is allowed beyond the pool's limit.
    EXPECT_LE(threads.size(), size_t(ParallelPool::kMaxThreads) + 1);
  }
}

TEST(ParallelMap, CallsSeeTheCallersCancellation) {
  std::vector<Item> work = items(64);
  platform::CancellationToken token;
  token.cancel();
  {
    // The scope must last until the future has finished, as must the items, which the calls change
    // in place. All 64 calls still run: cancellation is visible to them but skips none.
    const platform::CancellationToken::Scope scope(token);
    QFuture<void> done = startParallelMap(
        work, [](Item& item) { item.sawCancellation = platform::CancellationToken::isCurrentCancelled(); });
    done.waitForFinished();
  }
  for (const Item& item : work) EXPECT_TRUE(item.sawCancellation);
  // Outside any task nothing is cancelled, on whichever thread.
  parallelMap(work,
              [](Item& item) { item.sawCancellation = platform::CancellationToken::isCurrentCancelled(); });
  for (const Item& item : work) EXPECT_FALSE(item.sawCancellation);
}
