/*
 * Keeps laid-out paragraphs in a hash map beside a list of their numbers in order of use. An entry
 * holds the list iterator of its own number, so a hit, a removal or a renumbering needs no search
 * of the list. Lookups move a number to the front, insertion evicts from the back, and edits drop
 * or renumber entries, so map and list must change together.
 */
#include "platform/ui/text/LayoutCache.h"

#include <algorithm>

namespace platform::ui {

ParagraphLayout* LayoutCache::find(qsizetype paragraph) {
  const auto found = m_entries.find(paragraph);
  if (found == m_entries.end()) return nullptr;
  // Splicing relinks the node without copying it, so the iterator kept in the entry stays valid.
  m_recent.splice(m_recent.begin(), m_recent, found->second.recent);
  return found->second.layout.get();
}

ParagraphLayout* LayoutCache::insert(qsizetype paragraph, std::unique_ptr<ParagraphLayout> layout) {
  remove(paragraph);
  // Room is made before the new entry goes in, so even a capacity of 0 leaves that one entry held.
  while (qsizetype(m_entries.size()) >= m_capacity && !m_recent.empty()) {
    m_entries.erase(m_recent.back());
    m_recent.pop_back();
  }
  m_recent.push_front(paragraph);
  ParagraphLayout* result = layout.get();
  m_entries.emplace(paragraph, Entry{std::move(layout), m_recent.begin()});
  return result;
}

void LayoutCache::remove(qsizetype paragraph) {
  const auto found = m_entries.find(paragraph);
  if (found == m_entries.end()) return;
  // The list iterator lives in the map entry, so the list node has to go first.
  m_recent.erase(found->second.recent);
  m_entries.erase(found);
}

std::unique_ptr<ParagraphLayout> LayoutCache::take(qsizetype paragraph) {
  const auto found = m_entries.find(paragraph);
  if (found == m_entries.end()) return nullptr;
  std::unique_ptr<ParagraphLayout> layout = std::move(found->second.layout);
  m_recent.erase(found->second.recent);
  m_entries.erase(found);
  return layout;
}

void LayoutCache::clear() {
  m_entries.clear();
  m_recent.clear();
}

void LayoutCache::followEdit(qsizetype first, qsizetype removed, qsizetype inserted) {
  // Most edits of a long text land past all that was laid out (a diff
  // growing at its end) or keep the paragraph count (typing): neither
  // needs the map made again.
  if (std::none_of(m_entries.begin(), m_entries.end(),
                   [&](const auto& entry) { return entry.first >= first; }))
    return;
  const qsizetype shift = inserted - removed;
  if (shift == 0) {
    for (auto it = m_entries.begin(); it != m_entries.end();) {
      if (it->first < first || it->first >= first + removed) {
        ++it;
        continue;
      }
      m_recent.erase(it->second.recent);
      it = m_entries.erase(it);
    }
    return;
  }
  // Renumbered in place, an entry could collide with one not yet moved, so a second map is filled.
  std::unordered_map<qsizetype, Entry> kept;
  for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
    const qsizetype paragraph = it->first;
    if (paragraph >= first && paragraph < first + removed) {
      m_recent.erase(it->second.recent);
      continue;
    }
    // With `first` 4, `removed` 2 and `inserted` 5, paragraph 3 keeps its number, 4 and 5 go, and
    // 6 becomes 9.
    const qsizetype renumbered = paragraph >= first + removed ? paragraph + shift : paragraph;
    *it->second.recent = renumbered;
    kept.emplace(renumbered, std::move(it->second));
  }
  m_entries = std::move(kept);
}

}  // namespace platform::ui
