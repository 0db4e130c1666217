#pragma once

namespace platform {

// Waits until the thread pool's tasks have ended, serving the main queue
// meanwhile. A task may be blocked on a call to the main thread, and the
// application object's own wait for the pool as it goes serves nothing, so
// the process would never end. Call on the main thread, once the event loop
// has returned and while the application object still exists.
void finishBackgroundWork();

}  // namespace platform
