#include "platform/AttributeSetTable.h"

#include <algorithm>
#include <bit>
#include <functional>
#include <iterator>
#include <utility>

namespace platform {

namespace {

// Up to this many sets a set is found by a linear search; beyond it through
// the identity index.
constexpr std::size_t kLinearSets = 8;

}  // namespace

AttributeSetTable::AttributeSetTable(AttributeSetTable&& other) noexcept
    : m_sets(std::exchange(other.m_sets, {})),
      m_freeSets(std::exchange(other.m_freeSets, {})),
      m_setIndex(std::exchange(other.m_setIndex, {})),
      m_indexedSets(std::exchange(other.m_indexedSets, 0)) {}

AttributeSetTable& AttributeSetTable::operator=(AttributeSetTable&& other) noexcept {
  m_sets = std::exchange(other.m_sets, {});
  m_freeSets = std::exchange(other.m_freeSets, {});
  m_setIndex = std::exchange(other.m_setIndex, {});
  m_indexedSets = std::exchange(other.m_indexedSets, 0);
  return *this;
}

std::uint32_t AttributeSetTable::hold(const Attributes& attributes) {
  const void* identity = attributes.identity();
  // A map whose one handle is the caller's cannot be one of these sets,
  // whose handles are their own, unless the caller's handle is a set's:
  // it needs no search, and no place in the index (see Set::indexed).
  // Maps a built text is made or moved in with are mostly such.
  const bool elsewhere = m_sets.empty() || std::less<const void*>()(&attributes, m_sets.data()) ||
                         !std::less<const void*>()(&attributes, m_sets.data() + m_sets.size());
  if (elsewhere && !attributes.isEmpty() && !attributes.isShared()) return add(attributes, false);
  if (m_sets.size() <= kLinearSets) {
    for (std::size_t set = 0; set < m_sets.size(); ++set) {
      if (m_sets[set].uses > 0 && m_sets[set].attributes.identity() == identity)
        return hold(std::uint32_t(set));
    }
  } else {
    const std::size_t mask = m_setIndex.size() - 1;
    for (std::size_t slot = indexSlot(identity); m_setIndex[slot] != 0; slot = (slot + 1) & mask) {
      const std::uint32_t set = m_setIndex[slot] - 1;
      if (m_sets[set].attributes.identity() == identity) return hold(set);
    }
  }
  return add(attributes, true);
}

std::uint32_t AttributeSetTable::add(const Attributes& attributes, bool findable) {
  std::uint32_t set = 0;
  if (!m_freeSets.empty()) {
    set = m_freeSets.back();
    m_freeSets.pop_back();
    m_sets[set].attributes = attributes;
    m_sets[set].indexed = findable;
  } else {
    // Fewer distinct maps than runs, and fewer runs than characters.
    set = std::uint32_t(m_sets.size());
    m_sets.push_back(Set{attributes, 0, findable});
    // Beyond a linear search's reach the sets found so far go into the
    // index.
    if (m_sets.size() == kLinearSets + 1) reindex(0);
  }
  if (findable && m_sets.size() > kLinearSets) indexSet(set);
  return hold(set);
}

void AttributeSetTable::reserve(std::size_t count) {
  const std::size_t wanted = m_sets.size() + count;
  if (wanted > m_sets.capacity()) {
    // Made at its full size, which writes every slot, then cut back.
    std::vector<Set> grown(wanted);
    std::move(m_sets.begin(), m_sets.end(), grown.begin());
    grown.resize(m_sets.size());
    m_sets = std::move(grown);
  }
  // The index holds at most half as many sets as it has slots, and doubles
  // as it passes that.
  const std::size_t slots = std::max<std::size_t>(32, std::bit_ceil(4 * wanted));
  if (slots > m_setIndex.capacity()) {
    std::vector<std::uint32_t> index(slots, 0);
    index.assign(m_setIndex.begin(), m_setIndex.end());
    m_setIndex = std::move(index);
  }
}

void AttributeSetTable::adoptMemory(AttributeSetTable&& room) {
  if (room.m_sets.capacity() > m_sets.capacity()) {
    room.m_sets.clear();
    std::move(m_sets.begin(), m_sets.end(), std::back_inserter(room.m_sets));
    m_sets = std::move(room.m_sets);
  }
  if (room.m_setIndex.capacity() > m_setIndex.capacity()) {
    room.m_setIndex.assign(m_setIndex.begin(), m_setIndex.end());
    m_setIndex = std::move(room.m_setIndex);
  }
  room = AttributeSetTable();
}

void AttributeSetTable::drop(std::uint32_t set) {
  Set& held = m_sets[set];
  if (--held.uses > 0) return;
  if (held.indexed && m_sets.size() > kLinearSets) unindexSet(set);
  held.attributes = {};
  m_freeSets.push_back(set);
}

std::size_t AttributeSetTable::indexSlot(const void* identity) const {
  // Fibonacci hashing: the product's top bits, as many as the table needs.
  const auto bits = std::uint64_t(reinterpret_cast<std::uintptr_t>(identity)) * 0x9E3779B97F4A7C15ULL;
  return std::size_t(bits >> (64 - std::countr_zero(m_setIndex.size())));
}

void AttributeSetTable::reindex(std::size_t room) {
  std::size_t sets = 0;
  for (const Set& set : m_sets) sets += set.uses > 0 && set.indexed ? 1 : 0;
  m_setIndex.assign(std::max<std::size_t>(32, std::bit_ceil(2 * (sets + room))), 0);
  m_indexedSets = 0;
  // The sets indexed are those in use and findable: walked in their
  // order, each one's identity is read from memory in turn rather than
  // from wherever the old index's order leads.
  for (std::size_t index = 0; index < m_sets.size(); ++index) {
    if (m_sets[index].uses > 0 && m_sets[index].indexed) insertIntoIndex(std::uint32_t(index));
  }
}

void AttributeSetTable::indexSet(std::uint32_t set) {
  // `set` takes its use after this, so the walk leaves it out.
  if (2 * (m_indexedSets + 1) > m_setIndex.size()) reindex(std::max<std::size_t>(1, m_indexedSets));
  insertIntoIndex(set);
}

void AttributeSetTable::insertIntoIndex(std::uint32_t set) {
  const std::size_t mask = m_setIndex.size() - 1;
  std::size_t slot = indexSlot(m_sets[set].attributes.identity());
  while (m_setIndex[slot] != 0) slot = (slot + 1) & mask;
  m_setIndex[slot] = set + 1;
  ++m_indexedSets;
}

void AttributeSetTable::unindexSet(std::uint32_t set) {
  const std::size_t mask = m_setIndex.size() - 1;
  std::size_t hole = indexSlot(m_sets[set].attributes.identity());
  while (m_setIndex[hole] != set + 1) hole = (hole + 1) & mask;
  // Later entries of the probe run move up into the hole unless their own
  // slot lies cyclically after it, so that every look-up still finds its
  // set before an empty slot.
  for (std::size_t next = (hole + 1) & mask; m_setIndex[next] != 0; next = (next + 1) & mask) {
    const std::size_t home = indexSlot(m_sets[m_setIndex[next] - 1].attributes.identity());
    const bool stays = hole <= next ? (hole < home && home <= next) : (hole < home || home <= next);
    if (stays) continue;
    m_setIndex[hole] = m_setIndex[next];
    hole = next;
  }
  m_setIndex[hole] = 0;
  --m_indexedSets;
}

}  // namespace platform
