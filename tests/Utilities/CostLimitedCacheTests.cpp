/*
 * Fills small caches and checks which keys survive the cost and count limits, then checks when
 * dropped values are destroyed. Each case starts with a new cache, because a look-up changes the
 * order of eviction.
 */
#include "Utilities/CostLimitedCache.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vantry {
namespace {

// Keys 1, 2 and 3 stand for three results.
using Cache = CostLimitedCache<int, int>;

// Each look-up counts as a use, so this is called once, after the filling is done. The result is
// in key order, whatever the order of use.
std::vector<int> keptOf(Cache& cache) {
  std::vector<int> kept;
  for (const int key : {1, 2, 3}) {
    if (cache.value(key)) kept.push_back(key);
  }
  return kept;
}

TEST(CostLimitedCache, EvictsTheLeastRecentlyUsedPastEitherLimit) {
  struct Case {
    std::string name;
    std::int64_t costLimit;
    std::size_t countLimit;
    std::function<void(Cache&)> fill;
    std::vector<int> kept;
  };
  // In the cost case, 4 + 4 + 9 = 17 passes 10; dropping key 1 leaves 13, dropping key 2 leaves 9,
  // which fits. A cost of 11 can never fit, so it is refused without evicting key 1. In the
  // replacing case 6 + 4 = 10 is exactly the limit and stays; counting the old 6 too would give
  // 16.
  const std::vector<Case> cases = {
      {"count limit drops the oldest",
       100,
       2,
       [](Cache& c) {
         c.insert(1, 1, 1);
         c.insert(2, 2, 1);
         c.insert(3, 3, 1);
       },
       {2, 3}},
      {"a look-up makes an entry recent",
       100,
       2,
       [](Cache& c) {
         c.insert(1, 1, 1);
         c.insert(2, 2, 1);
         c.value(1);
         c.insert(3, 3, 1);
       },
       {1, 3}},
      {"cost limit drops as many as it takes",
       10,
       10,
       [](Cache& c) {
         c.insert(1, 1, 4);
         c.insert(2, 2, 4);
         c.insert(3, 3, 9);
       },
       {3}},
      {"an entry costing more than the limit is not kept",
       10,
       10,
       [](Cache& c) {
         c.insert(1, 1, 4);
         c.insert(2, 2, 11);
       },
       {1}},
      {"replacing a key drops its old cost",
       10,
       10,
       [](Cache& c) {
         c.insert(1, 1, 6);
         c.insert(1, 2, 6);
         c.insert(2, 3, 4);
       },
       {1, 2}},
  };
  for (const Case& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    Cache cache(testCase.costLimit, testCase.countLimit);
    testCase.fill(cache);
    EXPECT_EQ(keptOf(cache), testCase.kept);
  }
  Cache replaced(10, 10);
  replaced.insert(1, 1, 1);
  replaced.insert(1, 2, 1);
  EXPECT_EQ(replaced.value(1), 2);
}

// A value let go of is freed after the cache is unlocked: its release may
// take long, or use the cache itself.
TEST(CostLimitedCache, ReleasesDroppedValuesOutsideItsLock) {
  struct Probe {
    std::function<void()> onRelease;
    ~Probe() {
      if (onRelease) onRelease();
    }
  };
  using ProbeCache = CostLimitedCache<int, std::shared_ptr<Probe>>;
  ProbeCache cache(100, 1);
  int released = 0;
  auto first = std::make_shared<Probe>();
  // Runs during the insert of key 2, which must already be stored by then.
  first->onRelease = [&] {
    ++released;
    EXPECT_TRUE(cache.value(2).has_value());
  };
  // Moving hands over the only reference, so the probe dies as soon as the cache lets go of it.
  cache.insert(1, std::move(first), 1);
  cache.insert(2, std::make_shared<Probe>(), 1);
  EXPECT_EQ(released, 1);

  auto last = std::make_shared<Probe>();
  last->onRelease = [&] {
    ++released;
    EXPECT_FALSE(cache.value(2).has_value());
  };
  // Replaces a probe without a callback, so the count stays at 1 until the cache is emptied.
  cache.insert(2, std::move(last), 1);
  cache.removeAllObjects();
  EXPECT_EQ(released, 2);
}

}  // namespace
}  // namespace vantry
