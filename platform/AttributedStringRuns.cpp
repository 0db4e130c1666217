/*
 * Packs pairs of a start and a set into two byte arrays, one per field, whose widths grow with the
 * values. Writes go through put, which first widens a field too narrow for the value. Growing
 * builds a second list of the same widths, copies the slots and takes over its arrays. Both arrays
 * share one capacity, which must change together with them.
 */
#include "platform/AttributedStringRuns.h"

#include <algorithm>
#include <new>
#include <utility>

namespace platform {

namespace {

constexpr std::size_t kMinimumCapacity = 8;

}  // namespace

AttributedStringRuns::Field::Field(std::size_t capacity, unsigned width) : m_width(width) {
  // calloc may answer null for zero bytes, which the check below would take for a failure.
  if (capacity == 0) return;
  // calloc, not new and a fill: the system's fresh pages are zero already,
  // and stay unmapped until a slot on them is written.
  m_bytes.reset(static_cast<std::uint8_t*>(std::calloc(capacity, width)));
  if (!m_bytes) throw std::bad_alloc();
}

// The field is replaced only at the end, so it is unchanged if the allocation throws. The sign
// matters: a start of -1, held as 0xFF, must become 0xFFFF in two bytes, while a set of 0xFF must
// stay 255.
void AttributedStringRuns::Field::widen(unsigned width, std::size_t capacity, bool isSigned) {
  Field wider(capacity, width);
  for (std::size_t slot = 0; slot < capacity; ++slot) {
    // Zero slots stay unwritten, so that a gap's pages stay unmapped.
    const std::uint32_t value = isSigned ? std::uint32_t(signedAt(slot)) : at(slot);
    if (value != 0) wider.write(slot, value);
  }
  *this = std::move(wider);
}

AttributedStringRuns::AttributedStringRuns(std::size_t size, const AttributedStringRuns* widths,
                                           qsizetype reach, std::uint32_t sets)
    : m_size(size),
      m_capacity(size),
      m_starts(size, std::max(widths ? widths->m_starts.width() : 1u,
                              std::max(Field::signedWidthOf(reach), Field::signedWidthOf(-reach)))),
      m_sets(size, std::max(widths ? widths->m_sets.width() : 1u, Field::widthOf(sets))) {}

// A plain move would leave the other list its old counts and widths; exchange leaves it empty and
// usable.
AttributedStringRuns::AttributedStringRuns(AttributedStringRuns&& other) noexcept
    : m_size(std::exchange(other.m_size, 0)),
      m_capacity(std::exchange(other.m_capacity, 0)),
      m_starts(std::exchange(other.m_starts, Field())),
      m_sets(std::exchange(other.m_sets, Field())) {}

AttributedStringRuns& AttributedStringRuns::operator=(AttributedStringRuns&& other) noexcept {
  if (this == &other) return *this;
  m_size = std::exchange(other.m_size, 0);
  m_capacity = std::exchange(other.m_capacity, 0);
  m_starts = std::exchange(other.m_starts, Field());
  m_sets = std::exchange(other.m_sets, Field());
  return *this;
}

void AttributedStringRuns::push_back(qsizetype start, std::uint32_t set) {
  // Capacities run 0, 8, 12, 18, 27.
  if (m_size == m_capacity) grow(std::max(kMinimumCapacity, m_capacity + m_capacity / 2));
  ++m_size;
  put(m_size - 1, start, set);
}

void AttributedStringRuns::reserve(std::size_t capacity) {
  if (capacity > m_capacity) grow(capacity);
}

void AttributedStringRuns::clear() { *this = AttributedStringRuns(); }

void AttributedStringRuns::grow(std::size_t capacity) {
  AttributedStringRuns grown(capacity, this);
  grown.m_size = m_size;
  copyTo(0, m_size, grown, 0);
  m_capacity = capacity;
  m_starts = std::move(grown.m_starts);
  m_sets = std::move(grown.m_sets);
}

// Starts equal to the value are passed over: for 0, 5, 5, 9 and value 5, middle 2 moves first to
// 3, middle 3 moves last to 3, and 3 is returned.
std::size_t AttributedStringRuns::upperBound(std::size_t first, std::size_t last, qsizetype value) const {
  while (first < last) {
    const std::size_t middle = first + (last - first) / 2;
    if (value < start(middle)) {
      last = middle;
    } else {
      first = middle + 1;
    }
  }
  return first;
}

void AttributedStringRuns::copyTo(std::size_t from, std::size_t count, AttributedStringRuns& target,
                                  std::size_t to) const {
  if (count == 0) return;
  if (target.m_starts.width() == m_starts.width() && target.m_sets.width() == m_sets.width()) {
    // Ranges within one list may overlap, hence memmove; a list matches its own widths, so the
    // loop below never meets an overlap.
    std::memmove(target.m_starts.bytes() + to * m_starts.width(), m_starts.bytes() + from * m_starts.width(),
                 count * m_starts.width());
    std::memmove(target.m_sets.bytes() + to * m_sets.width(), m_sets.bytes() + from * m_sets.width(),
                 count * m_sets.width());
    return;
  }
  for (std::size_t slot = 0; slot < count; ++slot)
    target.put(to + slot, start(from + slot), set(from + slot));
}

// Zeroes the slots already written too, so it belongs before the filling.
void AttributedStringRuns::touch() {
  if (m_capacity == 0) return;
  std::memset(m_starts.bytes(), 0, m_capacity * m_starts.width());
  std::memset(m_sets.bytes(), 0, m_capacity * m_sets.width());
}

}  // namespace platform
