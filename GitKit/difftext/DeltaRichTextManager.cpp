#include "GitKit/difftext/DeltaRichTextManager.h"

#include "GitKit/difftext/DeltaRichTextBuilder.h"

#include <utility>

namespace vantry {

std::optional<DeltaRichText> DeltaRichTextManager::Cache::value(const DeltaKey& key) const {
  std::lock_guard lock(m_mutex);
  const auto found = m_entries.find(key);
  if (found == m_entries.end()) return std::nullopt;
  return found->second.text;
}

void DeltaRichTextManager::Cache::setValue(const DeltaKey& key, DeltaRichText text, qsizetype cost) {
  std::lock_guard lock(m_mutex);
  m_entries.insert_or_assign(key, Entry{std::move(text), cost});
}

qsizetype DeltaRichTextManager::Cache::totalCost() const {
  std::lock_guard lock(m_mutex);
  qsizetype total = 0;
  for (const auto& [key, entry] : m_entries) total += entry.cost;
  return total;
}

DeltaRichTextManager::DeltaRichTextManager(std::weak_ptr<RepositoryController> repositoryController)
    : m_repositoryController(std::move(repositoryController)) {}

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
    if (!text) return std::nullopt;
    texts.push_back(std::move(*text));
  }
  return texts;
}

}  // namespace vantry
