#include "platform/AttributeSetTable.h"

#include <algorithm>
#include <bit>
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
  std::uint32_t set = 0;
  if (!m_freeSets.empty()) {
    set = m_freeSets.back();
    m_freeSets.pop_back();
    m_sets[set].attributes = attributes;
  } else {
    // Fewer distinct maps than runs, and fewer runs than characters.
    set = std::uint32_t(m_sets.size());
    m_sets.push_back(Set{attributes, 0});
    if (m_sets.size() == kLinearSets + 1) {
      for (std::size_t index = 0; index + 1 < m_sets.size(); ++index) {
        if (m_sets[index].uses > 0) indexSet(std::uint32_t(index));
      }
    }
  }
  if (m_sets.size() > kLinearSets) indexSet(set);
  return hold(set);
}

void AttributeSetTable::drop(std::uint32_t set) {
  Set& held = m_sets[set];
  if (--held.uses > 0) return;
  if (m_sets.size() > kLinearSets) unindexSet(set);
  held.attributes = {};
  m_freeSets.push_back(set);
}

std::size_t AttributeSetTable::indexSlot(const void* identity) const {
  // Fibonacci hashing: the product's top bits, as many as the table needs.
  const auto bits = std::uint64_t(reinterpret_cast<std::uintptr_t>(identity)) * 0x9E3779B97F4A7C15ULL;
  return std::size_t(bits >> (64 - std::countr_zero(m_setIndex.size())));
}

void AttributeSetTable::indexSet(std::uint32_t set) {
  if (2 * (m_indexedSets + 1) > m_setIndex.size()) {
    std::vector<std::uint32_t> old(std::max<std::size_t>(32, 2 * m_setIndex.size()), 0);
    old.swap(m_setIndex);
    m_indexedSets = 0;
    for (const std::uint32_t entry : old) {
      if (entry != 0) indexSet(entry - 1);
    }
  }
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
