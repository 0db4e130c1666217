#pragma once

namespace platform {

// The application's process allocates through mimalloc, linked into its
// executable in place of the C library's allocator: opening a window
// allocates and frees across threads at a rate where the C allocator's arena
// locks and bin sorting took a sixth of the main thread. The services and
// the tests keep the C library's. These calls suit whichever the process
// has.

// Sets the allocator up for the whole process. Called first thing in main(),
// before any thread starts.
void configureAllocator();

// Hands memory the allocator keeps after large frees back to the system.
// Does nothing where a sanitizer's allocator replaces it.
void returnFreedMemoryToSystem();

}  // namespace platform
