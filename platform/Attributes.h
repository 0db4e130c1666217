#pragma once

#include "platform/AttributeKey.h"
#include "platform/AttributeValue.h"
#include "platform/AttributesArena.h"

#include <QtGlobal>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <new>
#include <span>
#include <utility>

namespace platform {

// The attributes of one run of an attributed string: at most one value per
// key. Copies share their entries until one of them changes, so that the
// runs of a text hold one copy of a map that many of them use. A handle is
// one pointer wide: a text keeps one per run, and a map is one allocation.
class Attributes {
 public:
  struct Entry {
    AttributeKey key;
    AttributeValue value;
  };

  Attributes() = default;
  Attributes(std::initializer_list<std::pair<AttributeKey, AttributeValue>> entries);
  // Copies of the entries as setting each in turn would leave them (a later
  // entry of a key wins, a null value leaves its key out), made in one map.
  explicit Attributes(std::span<const Entry> entries);
  // The same, with the map placed in `arena`.
  Attributes(std::span<const Entry> entries, AttributesArena& arena);
  Attributes(const Attributes& other) noexcept : m_entries(other.m_entries) { retain(); }
  Attributes(Attributes&& other) noexcept : m_entries(std::exchange(other.m_entries, nullptr)) {}
  Attributes& operator=(const Attributes& other) noexcept {
    Attributes(other).swap(*this);
    return *this;
  }
  Attributes& operator=(Attributes&& other) noexcept {
    Attributes(std::move(other)).swap(*this);
    return *this;
  }
  ~Attributes() { release(); }

  bool isEmpty() const { return !m_entries; }
  qsizetype size() const { return m_entries ? qsizetype(m_entries->count) : 0; }

  // The value under `key`; a null value when there is none.
  AttributeValue value(AttributeKey key) const;
  // The stored value under `key`, valid while these attributes live; null
  // when there is none. Reading through it shares no ownership.
  const AttributeValue* find(AttributeKey key) const;
  // The same, looking first at entry `hint`, where the key was found in a
  // map of the same keys (as the runs of one text mostly are); `hint` then
  // says where the key lies in this map.
  const AttributeValue* find(AttributeKey key, std::size_t& hint) const {
    if (m_entries && hint < m_entries->count) {
      const Entry& guess = m_entries->entries()[hint];
      if (guess.key == key) return &guess.value;
    }
    const Entry* found = entry(key);
    if (!found) return nullptr;
    hint = std::size_t(found - begin());
    return &found->value;
  }
  bool contains(AttributeKey key) const { return !value(key).isNull(); }

  // Stores `value` under `key`; a null value removes the key.
  void set(AttributeKey key, AttributeValue value);
  // Stores every entry of `other` as set() would, in one copy of the map.
  void merge(const Attributes& other);
  void remove(AttributeKey key);

  // The entries in key order.
  const Entry* begin() const { return m_entries ? m_entries->entries() : nullptr; }
  const Entry* end() const { return m_entries ? m_entries->entries() + m_entries->count : nullptr; }

  // The same keys, each holding the very same object.
  bool isSameAs(const Attributes& other) const;
  // The map these attributes share with their copies; null when empty. Two
  // attributes with one identity are the same; equal ones may have two.
  const void* identity() const { return m_entries; }
  // Whether another handle holds the same map. A map seen unshared stays so
  // until this handle is copied.
  bool isShared() const { return m_entries && m_entries->references.load(std::memory_order_relaxed) > 1; }
  // The same keys, with equal values (`AttributeValue::isEqual`).
  bool isEqual(const Attributes& other) const;

  // Asks the processor to fetch the map into its cache ahead of a read, as
  // far as a map of nine entries reaches (a diff line's), and its count of handles ready
  // to change when `toCopy` (copying a handle counts it); changes nothing.
  void prefetch(bool toCopy = false) const {
    const char* map = reinterpret_cast<const char*>(m_entries);
    if (!map) return;
    if (toCopy) {
      __builtin_prefetch(map, 1);
    } else {
      __builtin_prefetch(map);
    }
    for (std::size_t offset = kCacheLine; offset < kPrefetchedBytes; offset += kCacheLine)
      __builtin_prefetch(map + offset);
  }

 private:
  static constexpr std::size_t kCacheLine = 64;
  static constexpr std::size_t kPrefetchedBytes = 5 * kCacheLine;

  // The count of handles sharing the entries, and the entries themselves,
  // sorted by key, right behind it in the same allocation; never empty.
  struct Shared {
    std::atomic<qsizetype> references{1};
    std::uint32_t count = 0;
    // Where the map lies in its arena's block; 0 for a map of its own.
    std::uint32_t arenaOffset = 0;
    Entry* entries() { return std::launder(reinterpret_cast<Entry*>(this + 1)); }
    const Entry* entries() const { return std::launder(reinterpret_cast<const Entry*>(this + 1)); }
  };
  static_assert(sizeof(Shared) % alignof(Entry) == 0);

  Attributes(std::span<const Entry> entries, AttributesArena* arena);
  // The entry of `key`; null when there is none.
  const Entry* entry(AttributeKey key) const;
  void swap(Attributes& other) noexcept { std::swap(m_entries, other.m_entries); }
  void retain() const {
    if (m_entries) m_entries->references.fetch_add(1, std::memory_order_relaxed);
  }
  void release() {
    if (m_entries && m_entries->references.fetch_sub(1, std::memory_order_acq_rel) == 1) destroy(m_entries);
  }
  // A map with room for `capacity` entries and none in it yet, in `arena`
  // when there is one.
  static Shared* allocate(std::size_t capacity, AttributesArena* arena = nullptr);
  static void destroy(Shared* shared) noexcept;
  // Hands these attributes `shared`, filled; an empty one is freed and
  // leaves them empty.
  void adopt(Shared* shared) noexcept;
  // Sorts the entries of `shared` by key and keeps of each key the last
  // one, unless it is null; then adopts it.
  void settle(Shared* shared) noexcept;

  Shared* m_entries = nullptr;  // null when empty
};

}  // namespace platform
