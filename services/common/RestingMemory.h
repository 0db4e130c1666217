#pragma once

#include <chrono>

namespace vantry {

// Gives back what a service's requests freed once they stop coming: the
// allocator's free pages, the buffers large answers were written through,
// and the cached repositories no request holds, with their pack indexes,
// pack windows and commit-graphs (the next request opens its repository
// again). An answer arms one single-shot wake on the main queue; a wake
// that finds answers since it was armed waits again, so a burst of
// requests is trimmed once, after its last, and a process at rest is
// never woken.
class RestingMemory {
 public:
  RestingMemory() = delete;

  // How long after the last answer the memory goes back.
  static constexpr std::chrono::milliseconds kSettleTime{2000};

  // An answer has gone out, or a request ended; from any thread.
  static void answered();
};

}  // namespace vantry
