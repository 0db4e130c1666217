#pragma once

#include "platform/CancellationToken.h"

#include <functional>

namespace vantry {

// Runs `work` on the shared pool of worker threads, the stand-in for a
// detached task of utility priority, with `token` installed as the thread's
// current cancellation token: platform::runOnPool, the one way work goes to
// the pool with a token.
void runDetached(platform::CancellationToken token, std::function<void()> work);

}  // namespace vantry
