#include "GitCore/diff/LineClasses.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <system_error>
#include <thread>

namespace vantry {

namespace {

// Past this many bytes in all, the second text is cut on a thread of its own.
constexpr std::size_t kThreadedSplitBytes = 256 * 1024;

std::uint64_t load64(const char* bytes) {
  std::uint64_t word;
  std::memcpy(&word, bytes, sizeof word);
  return word;
}

std::uint32_t load32(const char* bytes) {
  std::uint32_t word;
  std::memcpy(&word, bytes, sizeof word);
  return word;
}

// Fixed-size loads only (the last word overlaps the one before it), so that
// a short line costs a few instructions and no call.
std::uint64_t hashBytes(const char* bytes, std::size_t length) {
  constexpr std::uint64_t kMultiplier = 0x9E3779B97F4A7C15ull;
  std::uint64_t hash = (length + 1) * kMultiplier;
  const auto mix = [&](std::uint64_t word) {
    hash = (hash ^ word) * kMultiplier;
    hash ^= hash >> 31;
  };
  if (length >= 8) {
    const char* const last = bytes + length - 8;
    for (; bytes < last; bytes += 8) mix(load64(bytes));
    mix(load64(last));
  } else if (length >= 4) {
    mix(load32(bytes) | std::uint64_t(load32(bytes + length - 4)) << 32);
  } else if (length > 0) {
    const auto byte = [](char c) { return std::uint64_t(static_cast<unsigned char>(c)); };
    mix(byte(bytes[0]) | byte(bytes[length / 2]) << 8 | byte(bytes[length - 1]) << 16);
  }
  hash *= 0xBF58476D1CE4E5B9ull;
  return hash ^ (hash >> 32);
}

void split(std::string_view text, std::vector<std::uint32_t>& starts, std::vector<std::uint64_t>& hashes) {
  // Counted first, so that the vectors are filled in place and never grow.
  std::size_t count = 0;
  for (const char c : text) count += c == '\n';
  if (!text.empty() && text.back() != '\n') ++count;
  starts.resize(count + 1);
  hashes.resize(count);
  const char* const begin = text.data();
  const char* const end = begin + text.size();
  const char* cursor = begin;
  for (std::size_t line = 0; line < count; ++line) {
    const void* newline = std::memchr(cursor, '\n', std::size_t(end - cursor));
    const char* next = newline ? static_cast<const char*>(newline) + 1 : end;
    starts[line] = std::uint32_t(cursor - begin);
    hashes[line] = hashBytes(cursor, std::size_t(next - cursor));
    cursor = next;
  }
  starts[count] = std::uint32_t(text.size());
}

}  // namespace

LineClasses::LineClasses(std::string_view oldText, std::string_view newText) : m_texts{oldText, newText} {
  std::array<std::vector<std::uint64_t>, kSideCount> hashes;
  const std::size_t oldIndex = index(Side::old), newIndex = index(Side::updated);
  const auto splitNew = [&] { split(newText, m_starts[newIndex], hashes[newIndex]); };
  {
    std::jthread other;
    if (oldText.size() + newText.size() > kThreadedSplitBytes) {
      // Without a thread to spare the work is done here.
      try {
        other = std::jthread(splitNew);
      } catch (const std::system_error&) {
      }
    }
    split(oldText, m_starts[oldIndex], hashes[oldIndex]);
    if (!other.joinable()) splitNew();
  }
  classify(hashes);
}

void LineClasses::classify(const std::array<std::vector<std::uint64_t>, kSideCount>& hashes) {
  // Open addressing; a slot holds the whole hash, and where its class's
  // first line lies, so that telling lines apart reads nothing else.
  struct Slot {
    std::uint64_t hash;
    const char* bytes;  // null for an empty slot
    std::uint32_t length;
    std::uint32_t lineClass;
  };
  const std::size_t total = hashes[0].size() + hashes[1].size();
  const std::size_t capacity = std::bit_ceil(total + total / 2 + 2);
  const std::size_t mask = capacity - 1;
  std::vector<Slot> table(capacity, Slot{0, nullptr, 0, 0});
  // A line's slot is fetched some lines ahead, and the bytes it stands for
  // a few lines later, when the slot has arrived: the two cache misses of a
  // line overlap with the work on the lines before it.
  constexpr std::size_t kSlotAhead = 16;
  constexpr std::size_t kBytesAhead = 6;
  for (std::size_t side = 0; side < kSideCount; ++side) {
    const std::vector<std::uint64_t>& sideHashes = hashes[side];
    const std::size_t count = sideHashes.size();
    const std::vector<std::uint32_t>& starts = m_starts[side];
    std::vector<std::uint32_t>& classes = m_classes[side];
    classes.resize(count);
    const char* const text = m_texts[side].data();
    for (std::size_t line = 0; line < count; ++line) {
      if (line + kSlotAhead < count) __builtin_prefetch(&table[sideHashes[line + kSlotAhead] & mask]);
      if (line + kBytesAhead < count) {
        const Slot& ahead = table[sideHashes[line + kBytesAhead] & mask];
        if (ahead.bytes) __builtin_prefetch(ahead.bytes);
      }
      const std::uint64_t hash = sideHashes[line];
      const char* bytes = text + starts[line];
      const std::uint32_t length = starts[line + 1] - starts[line];
      for (std::size_t index = hash & mask;; index = (index + 1) & mask) {
        Slot& slot = table[index];
        if (!slot.bytes) {
          slot = Slot{hash, bytes, length, m_classCount};
          classes[line] = m_classCount++;
          break;
        }
        if (slot.hash == hash && slot.length == length && std::memcmp(slot.bytes, bytes, length) == 0) {
          classes[line] = slot.lineClass;
          break;
        }
      }
    }
  }
}

}  // namespace vantry
