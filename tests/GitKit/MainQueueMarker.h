#pragma once

#include "platform/DispatchQueue.h"
#include "tests/common/TestSupport.h"

#include <memory>

namespace vantry::test {

// Posts a marker to the main queue and runs the event loop until it has run,
// then until a zero timer started after it has fired: the queue runs in
// order, and zero timers in the order they were started, so everything
// posted before, or set off by a zero-delay single shot, has run too. A test
// that checks what such work did not do checks after this.
inline bool pumpMainPastQueuedWork() {
  const auto ran = std::make_shared<bool>(false);
  platform::DispatchQueue::main().async([ran] { *ran = true; });
  return pumpMainUntil([ran] { return *ran; }) && pumpMainPastTimer(std::chrono::milliseconds(0));
}

}  // namespace vantry::test
