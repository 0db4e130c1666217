#include "Keel2Core/compare/AttributedStringTriple.h"

#include "Keel2Core/compare/SegmentAttributes.h"

namespace vantry {

using platform::AttributedString;
using platform::TextRange;

std::vector<SegmentTriple> AttributedStringTriple::segmentTriples() const {
  std::vector<SegmentTriple> triples;
  if (!left || !middle || !right) return triples;
  const auto runsOf = [](const AttributedString& text) {
    return segmentsAndRanges(text).value_or(std::vector<SegmentAndRange>{});
  };
  const auto l = runsOf(*left);
  const auto m = runsOf(*middle);
  const auto r = runsOf(*right);
  const size_t count = std::min({l.size(), m.size(), r.size()});
  for (size_t index = 0; index < count; ++index) {
    const auto textOf = [](const AttributedString& text, TextRange range) {
      return text.substring(range).value_or(QString());
    };
    triples.push_back({l[index].first, l[index].second, textOf(*left, l[index].second),
                       isEmptySegmentAt(*left, l[index].second.location), m[index].first, m[index].second,
                       textOf(*middle, m[index].second), isEmptySegmentAt(*middle, m[index].second.location),
                       r[index].first, r[index].second, textOf(*right, r[index].second),
                       isEmptySegmentAt(*right, r[index].second.location)});
  }
  return triples;
}

std::optional<SegmentTriple> AttributedStringTriple::segmentTriple(std::int64_t forSegmentIndex) const {
  if (!left || !middle || !right) return std::nullopt;
  const auto l = segmentAndRangeOfSegmentIndex(*left, forSegmentIndex);
  const auto m = segmentAndRangeOfSegmentIndex(*middle, forSegmentIndex);
  const auto r = segmentAndRangeOfSegmentIndex(*right, forSegmentIndex);
  if (!l || !m || !r) return std::nullopt;
  const auto textOf = [](const AttributedString& text, TextRange range) {
    return range.isEmpty() ? QString() : text.substring(range).value_or(QString());
  };
  return SegmentTriple{
      l->first, l->second, textOf(*left, l->second),   isEmptySegmentAt(*left, l->second.location),
      m->first, m->second, textOf(*middle, m->second), isEmptySegmentAt(*middle, m->second.location),
      r->first, r->second, textOf(*right, r->second),  isEmptySegmentAt(*right, r->second.location)};
}

std::optional<SegmentTriple> AttributedStringTriple::segmentTripleAtCharacterIndex(
    qsizetype characterIndex) const {
  if (!middle) return std::nullopt;
  const auto segment = keel2SegmentAt(*middle, characterIndex);
  if (!segment) return std::nullopt;
  return segmentTriple(segment->index());
}

}  // namespace vantry
