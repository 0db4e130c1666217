#pragma once

#include <QHash>

#include <cstdint>
#include <list>
#include <mutex>
#include <optional>
#include <utility>

namespace vantry {

// A thread-safe cache that keeps at most `countLimit` entries whose costs
// add up to at most `totalCostLimit`, evicting the least recently used
// first. An entry costing more than the whole limit is not kept. Values are
// copied in and out.
template <class Key, class Value>
class CostLimitedCache {
 public:
  CostLimitedCache(std::int64_t totalCostLimit, std::size_t countLimit)
      : m_totalCostLimit(totalCostLimit), m_countLimit(countLimit) {}

  std::optional<Value> value(const Key& key) {
    std::lock_guard lock(m_mutex);
    const auto found = m_index.constFind(key);
    if (found == m_index.constEnd()) return std::nullopt;
    m_entries.splice(m_entries.begin(), m_entries, *found);
    return (*found)->value;
  }

  void insert(const Key& key, Value value, std::int64_t cost) {
    // Declared before the lock, so freed after it is released: an evicted
    // value can be large, and other threads look up meanwhile.
    std::list<Entry> released;
    std::lock_guard lock(m_mutex);
    removeLocked(key, released);
    if (cost > m_totalCostLimit || m_countLimit == 0) return;
    m_entries.push_front(Entry{key, std::move(value), cost});
    m_index.insert(key, m_entries.begin());
    m_totalCost += cost;
    while (m_totalCost > m_totalCostLimit || m_entries.size() > m_countLimit)
      removeLocked(m_entries.back().key, released);
  }

  void removeAllObjects() {
    std::list<Entry> released;
    std::lock_guard lock(m_mutex);
    released.swap(m_entries);
    m_index.clear();
    m_totalCost = 0;
  }

 private:
  struct Entry {
    Key key;
    Value value;
    std::int64_t cost;
  };

  // Moves the key's entry, if any, to the end of `released`.
  void removeLocked(const Key& key, std::list<Entry>& released) {
    const auto found = m_index.find(key);
    if (found == m_index.end()) return;
    m_totalCost -= (*found)->cost;
    released.splice(released.end(), m_entries, *found);
    m_index.erase(found);
  }

  const std::int64_t m_totalCostLimit;
  const std::size_t m_countLimit;
  std::mutex m_mutex;
  std::list<Entry> m_entries;  // most recently used first
  QHash<Key, typename std::list<Entry>::iterator> m_index;
  std::int64_t m_totalCost = 0;
};

}  // namespace vantry
