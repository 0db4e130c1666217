/*
 * Keeps maps as arrays sorted by key, without duplicate keys or null values, shared between
 * handles by a reference count. An adopted map's entries are not altered: set, merge and remove
 * fill a fresh map in key order, and adopt swaps it in and lets go of the old one. The
 * constructors take entries in whatever order and leave the sorting to settle. Lookups and
 * comparisons rely on that order.
 */
#include "platform/Attributes.h"

#include <algorithm>
#include <memory>

namespace platform {

namespace {

const Attributes::Entry* findKey(const Attributes::Entry* first, const Attributes::Entry* last,
                                 AttributeKey key) {
  return std::lower_bound(first, last, key, [](const Attributes::Entry& entry, AttributeKey wanted) {
    return entry.key < wanted;
  });
}

// Sorted, unique keys let both maps be walked in step; the size check keeps `other` from running
// past its end.
template <class Same>
bool sameEntries(const Attributes& left, const Attributes& right, Same same) {
  if (left.size() != right.size()) return false;
  const Attributes::Entry* other = right.begin();
  for (const Attributes::Entry& entry : left) {
    if (entry.key != other->key || !same(entry.value, other->value)) return false;
    ++other;
  }
  return true;
}

// Below this many entries a map is sorted in place by insertion, which
// allocates nothing.
constexpr std::size_t kInsertionSortEntries = 32;

}  // namespace

// Without an arena arenaOffset stays 0, the mark destroy goes by; an arena's offsets start behind
// its block's header, so they are never 0. Callers raise count as they construct entries in the
// raw memory.
Attributes::Shared* Attributes::allocate(std::size_t capacity, AttributesArena* arena) {
  const std::size_t bytes = sizeof(Shared) + capacity * sizeof(Entry);
  if (!arena) return new (::operator new(bytes)) Shared;
  std::uint32_t offset = 0;
  void* memory = arena->allocate(bytes, offset);
  auto* shared = new (memory) Shared;
  shared->arenaOffset = offset;
  return shared;
}

void Attributes::destroy(Shared* shared) noexcept {
  std::destroy_n(shared->entries(), shared->count);
  // Read before the destructor ends the life of `shared`.
  const std::uint32_t arenaOffset = shared->arenaOffset;
  shared->~Shared();
  if (arenaOffset != 0) {
    AttributesArena::release(shared, arenaOffset);
  } else {
    ::operator delete(shared);
  }
}

// Takes over the one reference a new map starts with. After the swap `adopted` holds the former
// map, and its destructor drops this handle's reference.
void Attributes::adopt(Shared* shared) noexcept {
  Attributes adopted;
  if (shared->count > 0) {
    adopted.m_entries = shared;
  } else {
    destroy(shared);
  }
  adopted.swap(*this);
}

Attributes::Attributes(std::initializer_list<std::pair<AttributeKey, AttributeValue>> entries) {
  Shared* shared = allocate(entries.size());
  for (const auto& [key, value] : entries) new (shared->entries() + shared->count++) Entry{key, value};
  settle(shared);
}

Attributes::Attributes(std::span<const Entry> entries) : Attributes(entries, nullptr) {}

Attributes::Attributes(std::span<const Entry> entries, AttributesArena& arena)
    : Attributes(entries, &arena) {}

Attributes::Attributes(std::span<const Entry> entries, AttributesArena* arena) {
  Shared* shared = allocate(entries.size(), arena);
  for (const Entry& entry : entries) new (shared->entries() + shared->count++) Entry(entry);
  settle(shared);
}

void Attributes::settle(Shared* shared) noexcept {
  Entry* first = shared->entries();
  Entry* last = first + shared->count;
  const auto byKey = [](const Entry& left, const Entry& right) { return left.key < right.key; };
  // Stable, so that of a key's entries the last one stays last.
  if (shared->count <= kInsertionSortEntries) {
    for (Entry* next = first + 1; next < last; ++next) {
      for (Entry* at = next; at != first && byKey(*at, *(at - 1)); --at) std::iter_swap(at, at - 1);
    }
  } else {
    std::stable_sort(first, last, byKey);
  }
  // With a=1, b=2, a=null the sorted order is a=1, a=null, b=2: the first yields to its successor,
  // the null is dropped, and b moves to the front, for a count of 1. `kept` never passes `entry`,
  // so no unread entry is overwritten.
  Entry* kept = first;
  for (Entry* entry = first; entry != last; ++entry) {
    if ((entry + 1 != last && (entry + 1)->key == entry->key) || entry->value.isNull()) continue;
    if (kept != entry) *kept = std::move(*entry);
    ++kept;
  }
  std::destroy(kept, last);
  shared->count = std::uint32_t(kept - first);
  adopt(shared);
}

AttributeValue Attributes::value(AttributeKey key) const {
  const AttributeValue* found = find(key);
  return found ? *found : AttributeValue();
}

// The pointer reaches into the map, so a later change to this handle leaves it dangling if no
// other handle holds that map.
const AttributeValue* Attributes::find(AttributeKey key) const {
  const Entry* found = entry(key);
  return found ? &found->value : nullptr;
}

const Attributes::Entry* Attributes::entry(AttributeKey key) const {
  if (!m_entries) return nullptr;
  const Entry* found = findKey(begin(), end(), key);
  // The search stops at the first key not below the wanted one: among 2 and 5, looking for 3 finds
  // 5.
  return found == end() || found->key != key ? nullptr : found;
}

void Attributes::set(AttributeKey key, AttributeValue value) {
  if (value.isNull()) {
    remove(key);
    return;
  }
  const Entry* place = m_entries ? findKey(begin(), end(), key) : nullptr;
  const bool replaces = place && place != end() && place->key == key;
  // The copy is made even for an unshared map, and outside any arena, wherever the old map lies.
  Shared* shared = allocate(size_t(size()) + (replaces ? 0 : 1));
  Entry* out = shared->entries();
  for (const Entry* entry = begin(); entry != place; ++entry) new (out + shared->count++) Entry(*entry);
  new (out + shared->count++) Entry{key, std::move(value)};
  for (const Entry* entry = replaces ? place + 1 : place; entry != end(); ++entry)
    new (out + shared->count++) Entry(*entry);
  adopt(shared);
}

void Attributes::merge(const Attributes& other) {
  if (other.isEmpty()) return;
  if (isEmpty()) {
    *this = other;
    return;
  }
  // Both are sorted by key: one merge of the two lists.
  Shared* shared = allocate(size_t(size() + other.size()));
  // Keys a, c merged with b, c give a, b, c, with c from `other`; the fourth slot stays unused.
  Entry* out = shared->entries();
  const Entry* mine = begin();
  for (const Entry& entry : other) {
    while (mine != end() && mine->key < entry.key) new (out + shared->count++) Entry(*mine++);
    if (mine != end() && mine->key == entry.key) ++mine;
    new (out + shared->count++) Entry(entry);
  }
  for (; mine != end(); ++mine) new (out + shared->count++) Entry(*mine);
  adopt(shared);
}

void Attributes::remove(AttributeKey key) {
  // Spares the copy when the key is absent, and keeps the capacity below from going negative on an
  // empty map. Removing the sole key leaves a count of 0, which adopt turns into a null handle.
  if (!find(key)) return;
  Shared* shared = allocate(size_t(size()) - 1);
  Entry* out = shared->entries();
  for (const Entry& entry : *this) {
    if (entry.key != key) new (out + shared->count++) Entry(entry);
  }
  adopt(shared);
}

bool Attributes::isSameAs(const Attributes& other) const {
  // Holds for two empty handles as well, both being null.
  if (m_entries == other.m_entries) return true;
  return sameEntries(*this, other,
                     [](const AttributeValue& a, const AttributeValue& b) { return a.isSameObject(b); });
}

bool Attributes::isEqual(const Attributes& other) const {
  if (m_entries == other.m_entries) return true;
  return sameEntries(*this, other,
                     [](const AttributeValue& a, const AttributeValue& b) { return a.isEqual(b); });
}

}  // namespace platform
