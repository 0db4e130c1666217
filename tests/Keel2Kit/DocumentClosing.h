#pragma once

#include "platform/ui/document/Document.h"
#include "tests/common/TestSupport.h"

namespace vantry::test {

// Closes each document (of a copy of the list, as closing takes them off
// their controller's), then runs the event loop until the shared pool is
// idle and what its work posted to the main thread has run; answers whether
// the pool went idle. The closed documents' background work, which asks the
// main thread for answers, is then over, and cannot hold the pool's threads
// while the next window paints.
template <typename Documents>
bool closeDocuments(const Documents documents) {
  for (const auto& document : documents) document->close();
  return pumpMainUntilPoolIdle();
}

}  // namespace vantry::test
