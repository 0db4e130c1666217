#pragma once

#include "platform/Attributes.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform {

// The distinct attribute maps of one attributed string's runs, each with the
// number of runs that hold it: a run keeps the small index of its set
// instead of a map. Sets are found by their map's identity, all but those
// made for a map that only the caller held; a set no run holds is freed and
// its index used again.
class AttributeSetTable {
 public:
  AttributeSetTable() = default;
  AttributeSetTable(const AttributeSetTable&) = default;
  AttributeSetTable& operator=(const AttributeSetTable&) = default;
  AttributeSetTable(AttributeSetTable&& other) noexcept;
  AttributeSetTable& operator=(AttributeSetTable&& other) noexcept;
  ~AttributeSetTable() = default;

  // The set of `attributes` (by identity), made when there is none, with one
  // more use; drop() gives the use back and frees a set none uses.
  std::uint32_t hold(const Attributes& attributes);
  std::uint32_t hold(std::uint32_t set) {
    ++m_sets[set].uses;
    return set;
  }
  void drop(std::uint32_t set);

  // Room for `count` more sets, written through once, so that the system
  // maps its pages on the calling thread (any thread, for a table no
  // string holds yet) rather than while the table fills.
  void reserve(std::size_t count);
  // Takes over the memory `room` (a table of no set) reserved where it is
  // more than this table's; every set keeps its index.
  void adoptMemory(AttributeSetTable&& room);

  const Attributes& attributes(std::uint32_t set) const { return m_sets[set].attributes; }
  std::uint32_t uses(std::uint32_t set) const { return m_sets[set].uses; }
  // Whether two sets hold the very same values.
  bool same(std::uint32_t left, std::uint32_t right) const {
    return left == right || m_sets[left].attributes.isSameAs(m_sets[right].attributes);
  }

 private:
  struct Set {
    Attributes attributes;
    std::uint32_t uses = 0;
    // Whether a search is to find it: a set made for a map only its caller
    // held is not, as nobody else can ask for it by that map. Should the
    // map be shared later and asked for, a second set of it is made, which
    // holds the same values (same() says so).
    bool indexed = true;
  };

  // A new set of `attributes`, which no set holds yet, with one use; found
  // by later searches when `findable`.
  std::uint32_t add(const Attributes& attributes, bool findable);
  // Makes the index anew over the findable sets in use, with room for
  // `room` more.
  void reindex(std::size_t room);
  void insertIntoIndex(std::uint32_t set);
  // The index's slot to look for `identity` from.
  std::size_t indexSlot(const void* identity) const;
  void indexSet(std::uint32_t set);
  void unindexSet(std::uint32_t set);

  std::vector<Set> m_sets;
  std::vector<std::uint32_t> m_freeSets;
  // The sets in use by their map's identity, once there are more sets than a
  // linear search finds quickly: an open-addressed table of set + 1 (0 is
  // empty), a power of two long and at most half full, so that copying or
  // freeing a table costs no allocation a set.
  std::vector<std::uint32_t> m_setIndex;
  std::size_t m_indexedSets = 0;
};

}  // namespace platform
