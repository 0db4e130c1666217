/*
 * Looks delta texts up in a least-recently-used cache and builds those it misses. A list holds the
 * entries in order of use, and a map leads from each key to its list node; both change together
 * under the cache's lock. The look-ups that may build share one method, which runs the build with
 * that lock released.
 */
#include "GitKit/difftext/DeltaRichTextManager.h"

#include "GitKit/difftext/DeltaRichTextBuilder.h"

#include <iterator>
#include <utility>

namespace vantry {

std::optional<DeltaRichText> DeltaRichTextManager::Cache::value(const DeltaKey& key) const {
  std::lock_guard lock(m_mutex);
  const auto found = m_entries.find(key);
  if (found == m_entries.end()) return std::nullopt;
  // Relinks the node at the front without copying the text; the iterator held in the map stays
  // valid.
  m_order.splice(m_order.begin(), m_order, found->second);
  return found->second->text;
}

void DeltaRichTextManager::Cache::setValue(const DeltaKey& key, DeltaRichText text, qsizetype cost) {
  std::lock_guard lock(m_mutex);
  // The old entry goes first, so that its cost is not counted twice and the key is free for the
  // emplace below. If the new text is then refused, the key is left with no entry.
  if (const auto found = m_entries.find(key); found != m_entries.end()) remove(found->second);
  if (cost > m_bounds.totalCost || m_bounds.count == 0) return;
  // With a cost bound of 100 and entries of 60 (oldest) and 30, a text of 20 drops the 60, as 90 +
  // 20 is too much, and then fits at 50. The count test uses >= because the new entry is still to
  // be added.
  while (!m_order.empty() && (m_totalCost + cost > m_bounds.totalCost || m_order.size() >= m_bounds.count))
    remove(std::prev(m_order.end()));
  m_order.push_front(Entry{key, std::move(text), cost});
  m_entries.emplace(key, m_order.begin());
  m_totalCost += cost;
}

// The cost and key are read from the list node, so the node itself must be erased last.
void DeltaRichTextManager::Cache::remove(Order::iterator entry) const {
  m_totalCost -= entry->cost;
  m_entries.erase(entry->key);
  m_order.erase(entry);
}

qsizetype DeltaRichTextManager::Cache::totalCost() const {
  std::lock_guard lock(m_mutex);
  return m_totalCost;
}

std::size_t DeltaRichTextManager::Cache::count() const {
  std::lock_guard lock(m_mutex);
  return m_order.size();
}

DeltaRichTextManager::DeltaRichTextManager(std::weak_ptr<RepositoryController> repositoryController,
                                           Cache::Bounds bounds)
    : m_repositoryController(std::move(repositoryController)), m_cache(bounds) {}

std::shared_ptr<RepositoryController> DeltaRichTextManager::repositoryController() const {
  return m_repositoryController.lock();
}

std::optional<DeltaRichText> DeltaRichTextManager::richText(const DeltaKey& key,
                                                            const IsCancelled& isCancelled, bool store,
                                                            const Build& build) {
  if (auto cached = m_cache.value(key)) return cached;
  std::optional<DeltaRichText> text = build(isCancelled);
  if (text && store) m_cache.setValue(key, *text, text->length());
  return text;
}

std::optional<DeltaRichText> DeltaRichTextManager::richText(const Delta& delta,
                                                            const IsCancelled& isCancelled) {
  return richText(delta.deltaKey(), isCancelled, !delta.isTruncated(),
                  [&](const IsCancelled& cancelled) { return DeltaRichTextBuilder(delta).build(cancelled); });
}

std::optional<DeltaRichText> DeltaRichTextManager::unstoredRichText(const Delta& delta,
                                                                    const IsCancelled& isCancelled) {
  return richText(delta.deltaKey(), isCancelled, false,
                  [&](const IsCancelled& cancelled) { return DeltaRichTextBuilder(delta).build(cancelled); });
}

void DeltaRichTextManager::store(const Delta& delta, const DeltaRichText& text) {
  if (!delta.isTruncated()) m_cache.setValue(delta.deltaKey(), text, text.length());
}

std::optional<std::vector<DeltaRichText>> DeltaRichTextManager::cachedRichTexts(
    const std::vector<Delta>& deltas) const {
  std::vector<DeltaRichText> texts;
  texts.reserve(deltas.size());
  for (const Delta& delta : deltas) {
    auto text = m_cache.value(delta.deltaKey());
    // The texts found before the miss have already moved to the front of the cache's order.
    if (!text) return std::nullopt;
    texts.push_back(std::move(*text));
  }
  return texts;
}

}  // namespace vantry
