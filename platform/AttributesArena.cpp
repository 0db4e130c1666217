#include "platform/AttributesArena.h"

#include <algorithm>
#include <new>

namespace platform {

namespace {

constexpr std::size_t kAlignment = alignof(std::max_align_t);
// The least and the most a block holds: a block past the estimate stays
// small, and an offset into a block fits in 32 bits.
constexpr std::size_t kSmallestBlock = 16 * 1024;
constexpr std::size_t kLargestBlock = 64 * 1024 * 1024;

constexpr std::size_t aligned(std::size_t bytes) { return (bytes + kAlignment - 1) & ~(kAlignment - 1); }

// A block's header: its count of uses, and room up to the alignment.
constexpr std::size_t kHeader = aligned(sizeof(std::atomic<std::size_t>));

}  // namespace

struct AttributesArena::Block {
  // The maps placed in the block and still alive, and one for the arena
  // while it fills the block.
  std::atomic<std::size_t> uses{1};
};

AttributesArena::~AttributesArena() {
  if (m_block) release(m_block, 0);
}

void AttributesArena::reserve(std::size_t bytes) {
  m_reserved = std::min(aligned(bytes) + kHeader, kLargestBlock);
}

void* AttributesArena::allocate(std::size_t bytes, std::uint32_t& offset) {
  static_assert(sizeof(Block) <= kHeader);
  bytes = aligned(bytes);
  if (!m_block || m_size - m_used < bytes) {
    // A map larger than a block gets a block of its own size.
    const std::size_t size = std::max({kHeader + bytes, m_reserved, kSmallestBlock, m_size / 4});
    if (size - kHeader > UINT32_MAX) throw std::bad_alloc();
    void* memory = ::operator new(size, std::align_val_t(kAlignment));
    if (m_block) release(m_block, 0);
    m_block = new (memory) Block;
    m_used = kHeader;
    m_size = size;
    m_reserved = 0;
  }
  m_block->uses.fetch_add(1, std::memory_order_relaxed);
  offset = std::uint32_t(m_used);
  void* room = reinterpret_cast<char*>(m_block) + m_used;
  m_used += bytes;
  return room;
}

void AttributesArena::release(void* memory, std::uint32_t offset) noexcept {
  auto* block = reinterpret_cast<Block*>(static_cast<char*>(memory) - offset);
  if (block->uses.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
  block->~Block();
  ::operator delete(static_cast<void*>(block), std::align_val_t(kAlignment));
}

}  // namespace platform
