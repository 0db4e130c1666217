/*
 * Aligns three pane texts run by run: the i-th runs of left, middle and right form a triple that
 * ends up with one shared index and type. Construction first renumbers the runs, then classifies
 * each triple by comparing its texts, and optionally refines what stayed unmatched. The run lists
 * are cached per pane, so code that writes segments must either update the cached entry or drop
 * the caches.
 */
#include "Keel2Core/merge/ThreeAttributedStrings.h"

#include "Keel2Core/compare/GraphemeText.h"
#include "Keel2Core/compare/Keel2Segment.h"
#include "Utilities/CharacterSets.h"

#include <algorithm>

namespace vantry {

using platform::AttributedString;
using platform::TextRange;

namespace {

// An empty range, or one reaching past the text's end, is left alone, so a pane can miss a write
// that the others receive.
void writeSegment(AttributedString& text, std::int64_t index, SegmentType type, TextRange range) {
  if (range.isEmpty() || range.end() > text.length()) return;
  text.addAttribute(keel2SegmentKey(), Keel2Segment::make(index, type), range);
}

}  // namespace

ThreeAttributedStrings::ThreeAttributedStrings(const AttributedString& lhs, const AttributedString& middle,
                                               const AttributedString& rhs,
                                               std::optional<ConflictMarkers> conflictMarkers,
                                               std::optional<QString> relativePath, bool alignmentOption)
    : m_texts{{lhs, middle, rhs}},
      m_conflictMarkers(conflictMarkers.value_or(ConflictMarkers::defaultMarkers())),
      m_relativePath(std::move(relativePath)) {
  // The order is fixed: classification writes the position as index, and refinement deals with the
  // triples that classification leaves unmatched.
  renumberSegments();
  classifySegments();
  if (alignmentOption) refineUnmatchedSegments();
}

QString ThreeAttributedStrings::joinedText(const AttributedString& text, TextRange range) {
  QString joined;
  for (const QString& part : nonEmptySegmentTexts(text.attributedSubstring(range))) joined += part;
  return joined;
}

// The list is read on first use and kept. The returned reference is valid only until the caches
// are dropped, so a caller that writes and drops in between needs a copy.
const std::vector<SegmentAndRange>& ThreeAttributedStrings::segmentsAndRanges(MergePane pane) {
  std::optional<std::vector<SegmentAndRange>>& list = m_segments[pane];
  if (!list) list = vantry::segmentsAndRanges(m_texts[pane]).value_or(std::vector<SegmentAndRange>{});
  return *list;
}

void ThreeAttributedStrings::dropCaches() {
  for (std::optional<std::vector<SegmentAndRange>>& list : m_segments) list.reset();
}

void ThreeAttributedStrings::renumberSegments() {
  // The texts should hold equally many runs; a shorter list bounds the walk
  // rather than being read past its end.
  size_t count = segmentsAndRanges(MergePane::left).size();
  // Besides finding the shortest list, this loop fills the cache of each pane, which the direct
  // access to `m_segments` below relies on.
  for (const MergePane pane : kMergePanes) count = std::min(count, segmentsAndRanges(pane).size());
  for (size_t i = 0; i < count; ++i) {
    for (const MergePane pane : kMergePanes) {
      SegmentAndRange& entry = (*m_segments[pane])[i];
      // Runs numbered -1, -1, -2 become 0, 1, 2; a run that already has its number keeps its
      // segment object.
      if (entry.first->index() == std::int64_t(i)) continue;
      const TextRange range = entry.second;
      if (range.isEmpty() || range.end() > m_texts[pane].length()) continue;
      // A new segment object equals no other, so the run keeps its bounds
      // and its neighbours: the list needs this one entry changed, not a
      // new reading of the whole text.
      std::shared_ptr<const Keel2Segment> renumbered =
          Keel2Segment::make(std::int64_t(i), entry.first->type());
      m_texts[pane].addAttribute(keel2SegmentKey(), renumbered, range);
      entry.first = std::move(renumbered);
    }
  }
}

void ThreeAttributedStrings::classifySegments() {
  const std::vector<SegmentAndRange> left = segmentsAndRanges(MergePane::left);
  const std::vector<SegmentAndRange> middle = segmentsAndRanges(MergePane::middle);
  const std::vector<SegmentAndRange> right = segmentsAndRanges(MergePane::right);
  const size_t count = std::min({left.size(), middle.size(), right.size()});
  for (size_t i = 0; i < count; ++i) {
    const TextRange leftRange = left[i].second;
    const TextRange middleRange = middle[i].second;
    const TextRange rightRange = right[i].second;
    SegmentType type = SegmentType::unmatched;
    const SegmentType middleType = middle[i].first->type();
    // Context and conflict are settled before this point and are taken from the middle, whatever
    // the sides are typed as.
    if (middleType == SegmentType::context || middleType == SegmentType::conflict) {
      type = middleType;
    } else if (middleRange.length < 2) {
      // A middle of at most one UTF-16 unit, such as the "\n" of a placeholder line, counts as
      // having no text, so the triple is a removal.
      type = SegmentType::removal;
    } else {
      const std::optional<QString> leftText = m_texts[MergePane::left].substring(leftRange);
      const std::optional<QString> middleText = m_texts[MergePane::middle].substring(middleRange);
      const std::optional<QString> rightText = m_texts[MergePane::right].substring(rightRange);
      // A triple whose text cannot be read keeps the types it came with.
      if (!leftText || !middleText || !rightText) continue;
      const bool leftEmpty = isEmptySegmentAt(m_texts[MergePane::left], leftRange.location);
      const bool rightEmpty = isEmptySegmentAt(m_texts[MergePane::right], rightRange.location);
      // Exactly one placeholder side means the other side added the text; otherwise both sides
      // have a version of it. This is only a candidate until the middle is found to equal one
      // side.
      const SegmentType candidate =
          leftEmpty != rightEmpty ? SegmentType::insertion : SegmentType::modification;
      // Line breaks at the ends do not count: left "a", middle "a\n" and right "b\n" give a
      // modification. If the middle equals neither side, the triple stays unmatched.
      const QString trimmedMiddle = trimmingNewlines(*middleText).toString();
      if (canonicallyEqual(trimmedMiddle, trimmingNewlines(*leftText).toString()) ||
          canonicallyEqual(trimmedMiddle, trimmingNewlines(*rightText).toString())) {
        type = candidate;
      }
    }
    const MergePaneArray<TextRange> ranges{{leftRange, middleRange, rightRange}};
    for (const MergePane pane : kMergePanes) writeSegment(m_texts[pane], std::int64_t(i), type, ranges[pane]);
  }
  dropCaches();
}

// Gives one range per pane a common type, judged from the joined text of the runs inside it, and
// writes it as one segment under the index found at the start of the middle range. Unlike the
// first classification, line breaks at the ends count here.
bool ThreeAttributedStrings::reclassify(TextRange leftRange, TextRange middleRange, TextRange rightRange) {
  const auto inside = [](const AttributedString& text, TextRange range) {
    return range.location >= 0 && range.length >= 0 && range.end() <= text.length();
  };
  const MergePaneArray<TextRange> ranges{{leftRange, middleRange, rightRange}};
  for (const MergePane pane : kMergePanes) {
    // All three ranges are checked before anything is written, so a bad one leaves the texts
    // untouched.
    if (!inside(m_texts[pane], ranges[pane])) return false;
  }
  const QString l = joinedText(m_texts[MergePane::left], leftRange);
  const QString m = joinedText(m_texts[MergePane::middle], middleRange);
  const QString r = joinedText(m_texts[MergePane::right], rightRange);
  const bool leftEqual = canonicallyEqual(l, m);
  const bool rightEqual = canonicallyEqual(r, m);
  SegmentType type = SegmentType::unmatched;
  // The order of the tests matters. Three equal texts are context even when all are empty, and an
  // empty middle is a removal even if one side is empty too. With "a" on the left and in the
  // middle, an empty right gives an insertion and "b" a modification.
  if (leftEqual && rightEqual) {
    type = SegmentType::context;
  } else if (m.isEmpty()) {
    type = SegmentType::removal;
  } else if (leftEqual) {
    type = r.isEmpty() ? SegmentType::insertion : SegmentType::modification;
  } else if (rightEqual) {
    type = l.isEmpty() ? SegmentType::insertion : SegmentType::modification;
  }
  const std::shared_ptr<const Segment> segment = segmentAt(m_texts[MergePane::middle], middleRange.location);
  if (!segment) return false;
  // The segment is written for an unmatched result too, so a false return does not mean that the
  // texts are unchanged.
  for (const MergePane pane : kMergePanes) writeSegment(m_texts[pane], segment->index(), type, ranges[pane]);
  dropCaches();
  return type != SegmentType::unmatched;
}

AttributedStringTriple alignThreeTexts(const AttributedString& left, const AttributedString& middle,
                                       const AttributedString& right,
                                       const std::optional<ConflictMarkers>& conflictMarkers,
                                       const std::optional<QString>& relativePath, bool alignmentOption) {
  ThreeAttributedStrings texts(left, middle, right, conflictMarkers, relativePath, alignmentOption);
  // The results are copies, so they outlive the local aligner.
  return {std::make_shared<AttributedString>(texts.lhs()), std::make_shared<AttributedString>(texts.middle()),
          std::make_shared<AttributedString>(texts.rhs())};
}

}  // namespace vantry
