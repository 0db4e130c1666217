#include "services/common/RestingMemory.h"

#include "GitCore/git/RepositoryCache.h"
#include "platform/Allocator.h"
#include "platform/DispatchQueue.h"
#include "platform/xpc/Wire.h"

#include <cstdint>
#include <mutex>

namespace vantry {

namespace {

std::mutex restingMutex;
std::uint64_t answers = 0;
bool armed = false;

void settle(std::uint64_t seen);

// The wake is posted outside the lock.
void post(std::uint64_t seen) {
  platform::DispatchQueue::main().asyncAfter(RestingMemory::kSettleTime, [seen] { settle(seen); });
}

void settle(std::uint64_t seen) {
  bool again = false;
  {
    const std::lock_guard lock(restingMutex);
    again = answers != seen;
    if (again) {
      seen = answers;
    } else {
      armed = false;
    }
  }
  if (again) return post(seen);
  // First, so that what the repositories held goes back with the rest.
  RepositoryCache::shared().removeUnusedObjects();
  xpc::Wire::releaseKeptBuffers();
  platform::returnFreedMemoryToSystem();
}

}  // namespace

void RestingMemory::answered() {
  std::uint64_t seen = 0;
  {
    const std::lock_guard lock(restingMutex);
    ++answers;
    if (armed) return;
    armed = true;
    seen = answers;
  }
  post(seen);
}

}  // namespace vantry
