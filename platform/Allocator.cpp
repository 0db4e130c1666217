#include "platform/Allocator.h"

#include <malloc.h>
#include <mimalloc.h>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define VANTRY_OWN_ALLOCATOR 0
#else
#define VANTRY_OWN_ALLOCATOR 1
#endif

// Resolved only in a process whose executable links mimalloc.
#pragma weak mi_option_set
#pragma weak mi_collect

namespace platform {

namespace {

bool usesMimalloc() { return &mi_collect != nullptr && &mi_option_set != nullptr; }

}  // namespace

void configureAllocator() {
  if (usesMimalloc()) {
    // Freed pages go back to the system at once. Kept for the default tenth
    // of a second, what a large comparison frees while it parses and lays
    // out its texts adds half as much again to its peak.
    mi_option_set(mi_option_decommit_delay, 0);
    return;
  }
#if VANTRY_OWN_ALLOCATOR
  // By default every pool thread may get an arena of its own, and each keeps
  // what a large comparison freed in it: tens of megabytes held for nothing.
  mallopt(M_ARENA_MAX, 2);
#endif
}

void returnFreedMemoryToSystem() {
  if (usesMimalloc()) {
    mi_collect(true);
    return;
  }
#if VANTRY_OWN_ALLOCATOR
  // The sanitizers' allocator leaves the C allocator's state unset, and
  // trimming it then crashes.
  malloc_trim(0);
#endif
}

}  // namespace platform
