#include "GitKit/difftext/DeltaRangeCache.h"

#include "GitKit/difftext/DeltaNames.h"
#include "GitKit/difftext/DiffTextAttributes.h"

#include <algorithm>

namespace vantry {

using platform::AttributedString;
using platform::TextRange;

namespace {

// Whether `value`, found at the start of `range`, stands on the range's last
// character and on neither character outside it.
bool isWholeRun(const AttributedString& text, TextRange range, const platform::AttributeValue& value) {
  const platform::AttributeKey key = deltaAndHeaderAttribute();
  if (range.location > 0 && text.attribute(key, range.location - 1).isEqual(value)) return false;
  if (!text.attribute(key, range.end() - 1).isEqual(value)) return false;
  return range.end() == text.length() || !text.attribute(key, range.end()).isEqual(value);
}

}  // namespace

std::optional<TextRange> DeltaRangeCache::deltaRange(const Delta& delta, const AttributedString& text) {
  const DeltaKey key = delta.deltaKey();
  if (const auto found = m_ranges.find(key); found != m_ranges.end()) {
    const TextRange cached = found->second;
    if (cached.location >= 0 && cached.end() <= text.length() && cached.location < text.length()) {
      const platform::AttributeValue stored = text.attribute(deltaAndHeaderAttribute(), cached.location);
      if (const auto value = stored.as<Delta>(); value && *value == delta) {
        // Its ends show the whole run, with no walk over the file's runs.
        if (isWholeRun(text, cached, stored)) return cached;
        TextRange run;
        text.attribute(deltaAndHeaderAttribute(), cached.location, &run, {0, text.length()});
        // A range that reaches the end of the text is used only when it is
        // still exactly the delta's run: the last file is looked up for
        // every file added after it, and a search from the start each time
        // made opening a large diff quadratic.
        const bool reachesEnd = cached.end() == text.length();
        if (!reachesEnd || run == cached) {
          if (run != cached) record(key, run);
          return run;
        }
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
