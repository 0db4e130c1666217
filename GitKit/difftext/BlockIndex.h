#pragma once

#include "platform/TextRange.h"

#include <QList>
#include <QtGlobal>

#include <memory>
#include <mutex>

namespace vantry {

// One text block of a delta's text and the characters of its paragraph
// (UTF-16 units of that text).
template <class Block>
struct BlockIndexEntry {
  std::shared_ptr<Block> block;
  platform::TextRange range;
};

// Where the blocks of one kind sit in a delta's text, in ascending order of
// location (the builder adds them in text order; nothing removes them).
// Safe from any thread: every read and change takes the index's lock, and a
// reader gets a copy that shares the stored list until the index changes.
template <class Block>
class BlockIndex {
 public:
  using Entry = BlockIndexEntry<Block>;

  BlockIndex() = default;
  BlockIndex(const BlockIndex&) = delete;
  BlockIndex& operator=(const BlockIndex&) = delete;

  QList<Entry> entries() const {
    std::lock_guard lock(m_mutex);
    return m_entries;
  }
  void setEntries(QList<Entry> entries) {
    std::lock_guard lock(m_mutex);
    m_entries = std::move(entries);
  }
  void add(std::shared_ptr<Block> block, platform::TextRange range) {
    std::lock_guard lock(m_mutex);
    m_entries.append(Entry{std::move(block), range});
  }

  // The stretch of entries that `intersecting` touches: from the first entry
  // that ends after its start to the first that ends at or after its
  // end (the last entry when none does); empty when no entry ends after the
  // start.
  QList<Entry> entries(platform::TextRange intersecting) const {
    const QList<Entry> all = entries();
    qsizetype first = 0;
    while (first < all.size() && all[first].range.end() <= intersecting.location) ++first;
    if (first == all.size()) return {};
    qsizetype last = 0;
    while (last < all.size() && all[last].range.end() < intersecting.end()) ++last;
    if (last == all.size()) last = all.size() - 1;
    if (last < first) return {};
    return all.mid(first, last - first + 1);
  }

 private:
  mutable std::mutex m_mutex;
  QList<Entry> m_entries;
};

// `entries` with every location moved by `offset`; an overflow stops the
// program, as any wrong position would corrupt the text's layout.
template <class Block>
QList<BlockIndexEntry<Block>> shiftedEntries(QList<BlockIndexEntry<Block>> entries, qsizetype offset) {
  for (BlockIndexEntry<Block>& entry : entries) {
    if (__builtin_add_overflow(entry.range.location, offset, &entry.range.location))
      qFatal("Block index entry location overflows");
  }
  return entries;
}

}  // namespace vantry
