#pragma once

#include <QtGlobal>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace platform {

// The run list of an attributed string: slots of a start (signed) and a set
// index each, every field kept in as few bytes as the values written to it
// need: three for the starts of a text under eight million characters, two
// for the sets of a text of under 65,536 distinct maps, five bytes a run
// where a pair of 32-bit numbers took eight. A value that does not fit
// widens its field for all slots at once.
//
// A slot holds what was last written to it, zero until then. Slots are
// made zero without being written: a large list gets pages from the
// system as its slots are first written, so room reserved ahead and never
// used (a gap) costs address space only.
class AttributedStringRuns {
 public:
  AttributedStringRuns() = default;
  // `size` zero slots, their fields as wide as `widths`' (if given) or as
  // starts within ±`reach` and sets below `sets` need, whichever is wider.
  explicit AttributedStringRuns(std::size_t size, const AttributedStringRuns* widths = nullptr,
                                qsizetype reach = 0, std::uint32_t sets = 0);
  AttributedStringRuns(const AttributedStringRuns&) = delete;
  AttributedStringRuns& operator=(const AttributedStringRuns&) = delete;
  AttributedStringRuns(AttributedStringRuns&& other) noexcept;
  AttributedStringRuns& operator=(AttributedStringRuns&& other) noexcept;
  ~AttributedStringRuns() = default;

  std::size_t size() const { return m_size; }
  bool empty() const { return m_size == 0; }

  std::int32_t start(std::size_t slot) const { return m_starts.signedAt(slot); }
  std::uint32_t set(std::size_t slot) const { return m_sets.at(slot); }
  void put(std::size_t slot, qsizetype start, std::uint32_t set) {
    m_starts.putSigned(slot, start, m_capacity);
    m_sets.put(slot, set, m_capacity);
  }

  // A slot more at the end, growing the list by half when it is full.
  void push_back(qsizetype start, std::uint32_t set);
  // Room for `capacity` slots in all, so that pushing up to that many moves
  // nothing.
  void reserve(std::size_t capacity);
  // No slots, and no memory.
  void clear();

  // The first slot of [first, last) whose start is greater than `value`, or
  // `last`; the starts there must rise.
  std::size_t upperBound(std::size_t first, std::size_t last, qsizetype value) const;
  // Writes slots [from, from + count) into `target`'s from `to` on.
  void copyTo(std::size_t from, std::size_t count, AttributedStringRuns& target, std::size_t to) const;
  // Writes every byte once, so that the system maps the list's pages now,
  // on the calling thread, instead of as the slots are filled.
  void touch();

  // The bytes a slot takes now.
  std::size_t slotBytes() const { return m_starts.width() + m_sets.width(); }

 private:
  // One field of every slot, `width` bytes each, little-endian.
  class Field {
   public:
    Field() = default;
    Field(std::size_t capacity, unsigned width);

    unsigned width() const { return m_width; }
    std::uint8_t* bytes() { return m_bytes.get(); }
    const std::uint8_t* bytes() const { return m_bytes.get(); }

    std::uint32_t at(std::size_t slot) const {
      const std::uint8_t* p = m_bytes.get() + slot * m_width;
      switch (m_width) {
        case 1:
          return p[0];
        case 2:
          return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8;
        case 3:
          return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16;
        default: {
          std::uint32_t value;
          std::memcpy(&value, p, 4);
          return value;
        }
      }
    }
    std::int32_t signedAt(std::size_t slot) const {
      const unsigned shift = 32 - 8 * m_width;
      return std::int32_t(at(slot) << shift) >> shift;
    }
    void put(std::size_t slot, std::uint32_t value, std::size_t capacity) {
      if (m_width < 4 && value >> (8 * m_width) != 0) widen(widthOf(value), capacity, false);
      write(slot, value);
    }
    void putSigned(std::size_t slot, qsizetype value, std::size_t capacity) {
      const unsigned needed = signedWidthOf(value);
      if (needed > m_width) widen(needed, capacity, true);
      write(slot, std::uint32_t(std::int32_t(value)));
    }
    // Rewrites the `capacity` slots `width` bytes wide.
    void widen(unsigned width, std::size_t capacity, bool isSigned);

    static unsigned widthOf(std::uint32_t value) {
      return value < 0x100u ? 1 : value < 0x10000u ? 2 : value < 0x1000000u ? 3 : 4;
    }
    static unsigned signedWidthOf(qsizetype value) {
      const qsizetype magnitude = value < 0 ? -(value + 1) : value;
      return magnitude < 0x80 ? 1 : magnitude < 0x8000 ? 2 : magnitude < 0x800000 ? 3 : 4;
    }

   private:
    void write(std::size_t slot, std::uint32_t value) {
      std::uint8_t* p = m_bytes.get() + slot * m_width;
      switch (m_width) {
        case 1:
          p[0] = std::uint8_t(value);
          break;
        case 2:
          p[0] = std::uint8_t(value);
          p[1] = std::uint8_t(value >> 8);
          break;
        case 3:
          p[0] = std::uint8_t(value);
          p[1] = std::uint8_t(value >> 8);
          p[2] = std::uint8_t(value >> 16);
          break;
        default:
          std::memcpy(p, &value, 4);
      }
    }

    struct Free {
      void operator()(std::uint8_t* bytes) const { std::free(bytes); }
    };
    std::unique_ptr<std::uint8_t[], Free> m_bytes;
    unsigned m_width = 1;
  };

  // Moves the slots to room for `capacity`.
  void grow(std::size_t capacity);

  std::size_t m_size = 0;
  std::size_t m_capacity = 0;
  Field m_starts;
  Field m_sets;
};

}  // namespace platform
