#include "GitKit/difftext/DeltaRangeCache.h"

#include "GitKit/difftext/DeltaNames.h"
#include "GitKit/difftext/DiffTextAttributes.h"

#include <algorithm>

namespace vantry {

using platform::AttributedString;
using platform::TextRange;

std::optional<TextRange> DeltaRangeCache::deltaRange(const Delta& delta, const AttributedString& text) {
  const DeltaKey key = delta.deltaKey();
  if (const auto found = m_ranges.find(key); found != m_ranges.end()) {
    const TextRange cached = found->second;
    if (cached.location >= 0 && cached.end() <= text.length() && cached.location < text.length()) {
      TextRange run;
      const auto value =
          text.attribute(deltaAndHeaderAttribute(), cached.location, &run, {0, text.length()}).as<Delta>();
      // A range that reaches the end of the text is used only when it is
      // still exactly the delta's run: the last file is looked up for every
      // file added after it, and a search from the start each time made
      // opening a large diff quadratic.
      const bool reachesEnd = cached.end() == text.length();
      if (value && *value == delta && (!reachesEnd || run == cached)) {
        if (run != cached) record(key, run);
        return run;
      }
    }
  }
  const std::optional<TextRange> found = searchDeltaRange(delta, text);
  record(key, found);
  return found;
}

void DeltaRangeCache::setDeltaRange(const Delta& delta, std::optional<TextRange> range) {
  record(delta.deltaKey(), range);
}

void DeltaRangeCache::record(const DeltaKey& key, std::optional<TextRange> range) {
  if (m_ranges.contains(key)) {
    const auto first = std::find(m_keys.begin(), m_keys.end(), key);
    for (auto later = first; later != m_keys.end(); ++later) m_ranges.erase(*later);
    m_keys.erase(first, m_keys.end());
  }
  m_keys.push_back(key);
  if (range) {
    m_ranges.insert_or_assign(key, *range);
  } else {
    m_ranges.erase(key);
  }
}

std::optional<TextRange> DeltaRangeCache::recordedRange(const Delta& delta) const {
  const auto found = m_ranges.find(delta.deltaKey());
  if (found == m_ranges.end()) return std::nullopt;
  return found->second;
}

void DeltaRangeCache::removeAll() {
  m_keys.clear();
  m_ranges.clear();
}

std::optional<TextRange> searchDeltaRange(const Delta& delta, const AttributedString& text) {
  const DeltaNames names = DeltaNames::of(delta);
  for (qsizetype position = 0; position < text.length();) {
    TextRange run;
    const auto value =
        text.attribute(deltaAndHeaderAttribute(), position, &run, {position, text.length() - position})
            .as<Delta>();
    if (value && DeltaNames::of(*value) == names) return run;
    position = std::max(run.end(), position + 1);
  }
  return std::nullopt;
}

}  // namespace vantry
