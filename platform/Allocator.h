#pragma once

namespace platform {

// Bounds the C allocator's arenas to a couple a core for the whole process,
// and gives large blocks maps of their own, returned as they are freed.
// Called first thing in main(), before any thread starts.
void limitAllocatorArenas();

// Hands memory the C allocator keeps after large frees back to the system.
// Does nothing where another allocator replaces it (the sanitizers').
void returnFreedMemoryToSystem();

}  // namespace platform
