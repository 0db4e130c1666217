/*
 * Keeps all spans in one vector sorted by start. Adding clears the same key from the stretch
 * first, so spans of one key stay disjoint; removing and following an edit build a new vector and
 * sort it again. Reading relies on that order to stop early.
 */
#include "platform/ui/text/TemporaryAttributes.h"

#include <algorithm>

namespace platform::ui {

void TemporaryAttributes::add(AttributeKey key, const AttributeValue& value, TextRange range) {
  // Runs for a null value too, so adding null just removes the key from the stretch.
  remove(key, range);
  if (range.isEmpty() || value.isNull()) return;
  const auto at =
      std::upper_bound(m_spans.begin(), m_spans.end(), range.location,
                       [](qsizetype location, const Span& span) { return location < span.range.location; });
  m_spans.insert(at, Span{range, key, value});
}

void TemporaryAttributes::remove(AttributeKey key, TextRange range) {
  if (range.isEmpty()) return;
  std::vector<Span> kept;
  // Removing [4, 6) from a span [2, 9) leaves [2, 4) and [6, 9). Spans of one key are disjoint, so
  // at most one is split in two, hence the one extra place.
  kept.reserve(m_spans.size() + 1);
  for (const Span& span : m_spans) {
    if (!(span.key == key) || !span.range.intersection(range)) {
      kept.push_back(span);
      continue;
    }
    if (span.range.location < range.location) {
      kept.push_back({TextRange{span.range.location, range.location - span.range.location}, key, span.value});
    }
    if (span.range.end() > range.end()) {
      kept.push_back({TextRange{range.end(), span.range.end() - range.end()}, key, span.value});
    }
  }
  // A right-hand piece may start after spans that come later in the list.
  std::stable_sort(kept.begin(), kept.end(),
                   [](const Span& a, const Span& b) { return a.range.location < b.range.location; });
  m_spans = std::move(kept);
}

std::vector<TemporaryAttributes::Span> TemporaryAttributes::spans(TextRange range) const {
  std::vector<Span> found;
  for (const Span& span : m_spans) {
    if (span.range.location >= range.end()) break;
    if (const std::optional<TextRange> overlap = span.range.intersection(range)) {
      found.push_back({*overlap, span.key, span.value});
    }
  }
  return found;
}

void TemporaryAttributes::followEdit(TextRange range, qsizetype delta) {
  // The replaced stretch was [range.location, oldEnd) in the old text. With range [5, 8) and delta
  // 1 that is [5, 7): a span [2, 10) becomes [2, 5) and [8, 11), [6, 10) becomes [8, 11), and [5,
  // 7) is dropped.
  const qsizetype oldEnd = range.end() - delta;
  std::vector<Span> kept;
  kept.reserve(m_spans.size());
  for (Span span : m_spans) {
    const qsizetype start = span.range.location;
    const qsizetype end = span.range.end();
    // The parts before and after the replaced stretch survive.
    const qsizetype newStart = start < range.location ? start : std::max(start, oldEnd) + delta;
    const qsizetype newEnd = end <= range.location ? end : std::max(end, oldEnd) + delta;
    if (start < range.location && end > oldEnd) {
      kept.push_back({TextRange{start, range.location - start}, span.key, span.value});
      kept.push_back({TextRange{range.end(), newEnd - range.end()}, span.key, span.value});
      continue;
    }
    const qsizetype clippedStart = start < range.location ? start : std::max(newStart, range.end());
    const qsizetype clippedEnd = end <= range.location ? end : (end > oldEnd ? newEnd : range.location);
    if (clippedEnd > clippedStart)
      kept.push_back({TextRange{clippedStart, clippedEnd - clippedStart}, span.key, span.value});
  }
  std::stable_sort(kept.begin(), kept.end(),
                   [](const Span& a, const Span& b) { return a.range.location < b.range.location; });
  m_spans = std::move(kept);
}

}  // namespace platform::ui
