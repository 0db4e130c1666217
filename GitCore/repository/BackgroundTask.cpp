/*
 * Forwards work and its cancellation token to the worker pool by move.
 */
#include "GitCore/repository/BackgroundTask.h"

#include "platform/BackgroundLoad.h"

namespace vantry {

void runDetached(platform::CancellationToken token, std::function<void()> work) {
  platform::runOnPool(std::move(token), std::move(work));
}

}  // namespace vantry
