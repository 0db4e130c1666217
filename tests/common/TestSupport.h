#pragma once

#include <QString>

#include <chrono>
#include <functional>

namespace vantry::test {

// The private home folder of this test process: HOME and the XDG folders
// point inside it, so that settings, caches and git's global configuration
// never touch the user's and parallel test processes never share them.
QString testHome();

// Runs the main thread's event loop until `done` answers true or `timeout`
// passes; answers whether `done` became true. For code that posts to the
// main queue.
bool pumpMainUntil(const std::function<bool()>& done,
                   std::chrono::milliseconds timeout = std::chrono::seconds(5));

// Runs the main thread's event loop for `duration`.
void pumpMainFor(std::chrono::milliseconds duration);

}  // namespace vantry::test
