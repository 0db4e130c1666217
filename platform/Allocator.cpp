#include "platform/Allocator.h"

#include <QThread>

#include <malloc.h>

#include <algorithm>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define VANTRY_OWN_ALLOCATOR 0
#else
#define VANTRY_OWN_ALLOCATOR 1
#endif

namespace platform {

#if VANTRY_OWN_ALLOCATOR
namespace {

// Blocks of this size or more (a pane's text, its run list, a reply's
// bytes) get maps of their own, handed back to the system as they are
// freed. With the allocator's sliding threshold the first large free raises
// it, later large blocks come from the arenas instead, and a pool thread's
// arena keeps its free top, which malloc_trim does not hand back: a
// 100,000-line merge held about 25 MB so once its colours had come in.
constexpr int kOwnMapBytes = 1024 * 1024;

}  // namespace
#endif

void limitAllocatorArenas() {
#if VANTRY_OWN_ALLOCATOR
  // Past the cap, threads share arenas, the main thread's among them, and
  // every allocation takes its arena's lock: with four, the main thread
  // queued behind the threads reading a repository while it built the
  // window, and a history's first rows came a third later. Two arenas a
  // core leave the pool threads and the serial queues one each. What an
  // arena keeps once freed is small: large blocks get maps of their own.
  mallopt(M_ARENA_MAX, std::max(8, 2 * QThread::idealThreadCount()));
  mallopt(M_MMAP_THRESHOLD, kOwnMapBytes);
#endif
}

void returnFreedMemoryToSystem() {
#if VANTRY_OWN_ALLOCATOR
  // The sanitizers' allocator leaves the C allocator's state unset, and
  // trimming it then crashes.
  malloc_trim(0);
#endif
}

}  // namespace platform
