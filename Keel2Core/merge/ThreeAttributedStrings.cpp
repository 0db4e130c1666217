#include "Keel2Core/merge/ThreeAttributedStrings.h"

#include "Keel2Core/compare/GraphemeText.h"
#include "Keel2Core/compare/Keel2Segment.h"
#include "Utilities/CharacterSets.h"

#include <algorithm>

namespace vantry {

using platform::AttributedString;
using platform::TextRange;

namespace {

void writeSegment(AttributedString& text, std::int64_t index, SegmentType type, TextRange range) {
  if (range.isEmpty() || range.end() > text.length()) return;
  text.addAttribute(keel2SegmentKey(), Keel2Segment::make(index, type), range);
}

}  // namespace

ThreeAttributedStrings::ThreeAttributedStrings(const AttributedString& lhs, const AttributedString& middle,
                                               const AttributedString& rhs,
                                               std::optional<ConflictMarkers> conflictMarkers,
                                               std::optional<QString> relativePath, bool alignmentOption)
    : m_lhs(lhs),
      m_middle(middle),
      m_rhs(rhs),
      m_conflictMarkers(conflictMarkers.value_or(ConflictMarkers::defaultMarkers())),
      m_relativePath(std::move(relativePath)) {
  renumberSegments();
  classifySegments();
  if (alignmentOption) refineUnmatchedSegments();
}

QString ThreeAttributedStrings::joinedText(const AttributedString& text, TextRange range) {
  QString joined;
  for (const QString& part : nonEmptySegmentTexts(text.attributedSubstring(range))) joined += part;
  return joined;
}

const std::vector<SegmentAndRange>& ThreeAttributedStrings::segments(const AttributedString& text,
                                                                     Cache& cache) {
  if (!cache.list) cache.list = segmentsAndRanges(text).value_or(std::vector<SegmentAndRange>{});
  return *cache.list;
}

const std::vector<SegmentAndRange>& ThreeAttributedStrings::lhsSegmentsAndRanges() {
  return segments(m_lhs, m_lhsCache);
}
const std::vector<SegmentAndRange>& ThreeAttributedStrings::middleSegmentsAndRanges() {
  return segments(m_middle, m_middleCache);
}
const std::vector<SegmentAndRange>& ThreeAttributedStrings::rhsSegmentsAndRanges() {
  return segments(m_rhs, m_rhsCache);
}

void ThreeAttributedStrings::dropCaches() {
  m_lhsCache.list.reset();
  m_middleCache.list.reset();
  m_rhsCache.list.reset();
}

void ThreeAttributedStrings::renumberSegments() {
  // The texts should hold equally many runs; a shorter list bounds the walk
  // rather than being read past its end.
  const size_t count = std::min(
      {lhsSegmentsAndRanges().size(), middleSegmentsAndRanges().size(), rhsSegmentsAndRanges().size()});
  const auto renumber = [](AttributedString& text, Cache& cache, size_t i) {
    const SegmentAndRange entry = segments(text, cache)[i];
    if (entry.first->index() == std::int64_t(i)) return;
    writeSegment(text, std::int64_t(i), entry.first->type(), entry.second);
    cache.list.reset();
  };
  for (size_t i = 0; i < count; ++i) {
    renumber(m_lhs, m_lhsCache, i);
    renumber(m_middle, m_middleCache, i);
    renumber(m_rhs, m_rhsCache, i);
  }
}

void ThreeAttributedStrings::classifySegments() {
  const std::vector<SegmentAndRange> left = lhsSegmentsAndRanges();
  const std::vector<SegmentAndRange> middle = middleSegmentsAndRanges();
  const std::vector<SegmentAndRange> right = rhsSegmentsAndRanges();
  const size_t count = std::min({left.size(), middle.size(), right.size()});
  for (size_t i = 0; i < count; ++i) {
    const TextRange leftRange = left[i].second;
    const TextRange middleRange = middle[i].second;
    const TextRange rightRange = right[i].second;
    SegmentType type = SegmentType::unmatched;
    const SegmentType middleType = middle[i].first->type();
    if (middleType == SegmentType::context || middleType == SegmentType::conflict) {
      type = middleType;
    } else if (middleRange.length < 2) {
      type = SegmentType::removal;
    } else {
      const std::optional<QString> leftText = m_lhs.substring(leftRange);
      const std::optional<QString> middleText = m_middle.substring(middleRange);
      const std::optional<QString> rightText = m_rhs.substring(rightRange);
      if (!leftText || !middleText || !rightText) continue;
      const bool leftEmpty = isEmptySegmentAt(m_lhs, leftRange.location);
      const bool rightEmpty = isEmptySegmentAt(m_rhs, rightRange.location);
      const SegmentType candidate =
          leftEmpty != rightEmpty ? SegmentType::insertion : SegmentType::modification;
      const QString trimmedMiddle = trimmingNewlines(*middleText).toString();
      if (canonicallyEqual(trimmedMiddle, trimmingNewlines(*leftText).toString()) ||
          canonicallyEqual(trimmedMiddle, trimmingNewlines(*rightText).toString())) {
        type = candidate;
      }
    }
    writeSegment(m_lhs, std::int64_t(i), type, leftRange);
    writeSegment(m_middle, std::int64_t(i), type, middleRange);
    writeSegment(m_rhs, std::int64_t(i), type, rightRange);
  }
  dropCaches();
}

bool ThreeAttributedStrings::reclassify(TextRange leftRange, TextRange middleRange, TextRange rightRange) {
  const auto inside = [](const AttributedString& text, TextRange range) {
    return range.location >= 0 && range.length >= 0 && range.end() <= text.length();
  };
  if (!inside(m_lhs, leftRange) || !inside(m_middle, middleRange) || !inside(m_rhs, rightRange)) return false;
  const QString l = joinedText(m_lhs, leftRange);
  const QString m = joinedText(m_middle, middleRange);
  const QString r = joinedText(m_rhs, rightRange);
  const bool leftEqual = canonicallyEqual(l, m);
  const bool rightEqual = canonicallyEqual(r, m);
  SegmentType type = SegmentType::unmatched;
  if (leftEqual && rightEqual) {
    type = SegmentType::context;
  } else if (m.isEmpty()) {
    type = SegmentType::removal;
  } else if (leftEqual) {
    type = r.isEmpty() ? SegmentType::insertion : SegmentType::modification;
  } else if (rightEqual) {
    type = l.isEmpty() ? SegmentType::insertion : SegmentType::modification;
  }
  const std::shared_ptr<const Segment> segment = segmentAt(m_middle, middleRange.location);
  if (!segment) return false;
  writeSegment(m_lhs, segment->index(), type, leftRange);
  writeSegment(m_middle, segment->index(), type, middleRange);
  writeSegment(m_rhs, segment->index(), type, rightRange);
  dropCaches();
  return type != SegmentType::unmatched;
}

AttributedStringTriple alignThreeTexts(const AttributedString& left, const AttributedString& middle,
                                       const AttributedString& right,
                                       const std::optional<ConflictMarkers>& conflictMarkers,
                                       const std::optional<QString>& relativePath, bool alignmentOption) {
  ThreeAttributedStrings texts(left, middle, right, conflictMarkers, relativePath, alignmentOption);
  return {std::make_shared<AttributedString>(texts.lhs()), std::make_shared<AttributedString>(texts.middle()),
          std::make_shared<AttributedString>(texts.rhs())};
}

}  // namespace vantry
