#include "GitCore/diff/LineClasses.h"

#include <bit>
#include <cstring>
#include <thread>

namespace vantry {

namespace {

// Past this many bytes in all, the second text is cut on a thread of its own.
constexpr std::size_t kThreadedSplitBytes = 256 * 1024;

std::uint64_t hashBytes(const char* bytes, std::size_t length) {
  constexpr std::uint64_t kMultiplier = 0x9E3779B97F4A7C15ull;
  std::uint64_t hash = length * kMultiplier;
  while (length >= 8) {
    std::uint64_t word;
    std::memcpy(&word, bytes, 8);
    hash = (hash ^ word) * kMultiplier;
    hash ^= hash >> 31;
    bytes += 8;
    length -= 8;
  }
  if (length > 0) {
    std::uint64_t word = 0;
    std::memcpy(&word, bytes, length);
    hash = (hash ^ word) * kMultiplier;
  }
  hash ^= hash >> 29;
  hash *= 0xBF58476D1CE4E5B9ull;
  return hash ^ (hash >> 32);
}

void split(std::string_view text, std::vector<std::uint32_t>& starts, std::vector<std::uint64_t>& hashes) {
  // A rough count from the first lines keeps the vectors from growing often.
  starts.reserve(text.size() / 32 + 2);
  hashes.reserve(text.size() / 32 + 1);
  const char* const begin = text.data();
  const char* const end = begin + text.size();
  for (const char* cursor = begin; cursor < end;) {
    const void* newline = std::memchr(cursor, '\n', std::size_t(end - cursor));
    const char* next = newline ? static_cast<const char*>(newline) + 1 : end;
    starts.push_back(std::uint32_t(cursor - begin));
    hashes.push_back(hashBytes(cursor, std::size_t(next - cursor)));
    cursor = next;
  }
  starts.push_back(std::uint32_t(text.size()));
}

}  // namespace

LineClasses::LineClasses(std::string_view oldText, std::string_view newText) : m_texts{oldText, newText} {
  std::array<std::vector<std::uint64_t>, kSideCount> hashes;
  const std::size_t oldIndex = index(Side::old), newIndex = index(Side::updated);
  if (oldText.size() + newText.size() > kThreadedSplitBytes) {
    const std::jthread other([&] { split(newText, m_starts[newIndex], hashes[newIndex]); });
    split(oldText, m_starts[oldIndex], hashes[oldIndex]);
  } else {
    split(oldText, m_starts[oldIndex], hashes[oldIndex]);
    split(newText, m_starts[newIndex], hashes[newIndex]);
  }
  classify(hashes);
}

void LineClasses::classify(const std::array<std::vector<std::uint64_t>, kSideCount>& hashes) {
  struct Slot {
    std::uint64_t hash;
    std::uint32_t classPlusOne;  // 0 for an empty slot
    std::uint32_t length;
    const char* bytes;
  };
  const std::size_t total = hashes[0].size() + hashes[1].size();
  const std::size_t capacity = std::bit_ceil(2 * total + 2);
  const std::size_t mask = capacity - 1;
  std::vector<Slot> table(capacity, Slot{0, 0, 0, nullptr});
  // Looking a few lines ahead hides most of the cache misses of the table.
  constexpr std::size_t kLookAhead = 16;
  for (std::size_t side = 0; side < kSideCount; ++side) {
    const std::vector<std::uint64_t>& sideHashes = hashes[side];
    const std::vector<std::uint32_t>& starts = m_starts[side];
    std::vector<std::uint32_t>& classes = m_classes[side];
    classes.resize(sideHashes.size());
    const char* const text = m_texts[side].data();
    for (std::size_t line = 0; line < sideHashes.size(); ++line) {
      if (line + kLookAhead < sideHashes.size())
        __builtin_prefetch(&table[sideHashes[line + kLookAhead] & mask]);
      const std::uint64_t hash = sideHashes[line];
      const char* bytes = text + starts[line];
      const std::uint32_t length = starts[line + 1] - starts[line];
      std::size_t slot = hash & mask;
      while (true) {
        Slot& entry = table[slot];
        if (entry.classPlusOne == 0) {
          entry = Slot{hash, ++m_classCount, length, bytes};
          classes[line] = m_classCount - 1;
          break;
        }
        if (entry.hash == hash && entry.length == length && std::memcmp(entry.bytes, bytes, length) == 0) {
          classes[line] = entry.classPlusOne - 1;
          break;
        }
        slot = (slot + 1) & mask;
      }
    }
  }
}

}  // namespace vantry
