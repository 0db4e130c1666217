#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace platform {

// Room for the attribute maps that one thread makes in a row, such as the
// maps of a text being built: a few large blocks instead of an allocation a
// map. Making them then takes no allocator lock, which the threads that build
// texts side by side otherwise queue for, and a walk over the text's runs
// reads its maps in the order they lie in memory.
//
// A block goes when the arena and every map placed in it are gone; maps may
// outlive the arena and go on any thread. A block's room is not used again
// while it lives, so an arena suits maps that are made together and go
// together. Not synchronised: one thread places maps in an arena at a time.
class AttributesArena {
 public:
  AttributesArena() = default;
  AttributesArena(const AttributesArena&) = delete;
  AttributesArena& operator=(const AttributesArena&) = delete;
  ~AttributesArena();

  // Makes the next block hold at least `bytes`, for maps about to be made
  // (an estimate: more take further blocks).
  void reserve(std::size_t bytes);

  // Room for `bytes` (aligned for any map) in the current block, which takes
  // a use for it; `offset` says where the room starts from the block's
  // start, never 0. release() gives the use back.
  void* allocate(std::size_t bytes, std::uint32_t& offset);
  // Gives back the use of the room at `memory`, which allocate() placed
  // `offset` bytes into its block; frees the block when it was the last.
  static void release(void* memory, std::uint32_t offset) noexcept;

 private:
  struct Block;

  Block* m_block = nullptr;  // the block being filled, held by the arena
  std::size_t m_used = 0;    // bytes of it taken, its header included
  std::size_t m_size = 0;
  std::size_t m_reserved = 0;  // the least room of the next block
};

}  // namespace platform
