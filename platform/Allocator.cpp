#include "platform/Allocator.h"

#include <malloc.h>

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
  // By default every pool thread may get an arena of its own, and each keeps
  // what a large comparison freed in it: tens of megabytes held for nothing.
  // With two, the pool's threads building a diff's texts queue for the arena
  // locks (the working-copy diff took half again as long); four keep most of
  // the speed of eight for a third of their extra memory.
  mallopt(M_ARENA_MAX, 4);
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
