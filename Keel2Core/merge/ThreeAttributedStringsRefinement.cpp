#include "Keel2Core/merge/ThreeAttributedStrings.h"

#include "Keel2Core/compare/Keel2Segment.h"
#include "Keel2Core/merge/AlignedBuild.h"
#include "Keel2Core/merge/MergeToolData.h"

namespace vantry {

using platform::AttributedString;
using platform::TextRange;

namespace {

// The unmatched runs of the three texts; entry k of each list is taken to be
// one triple.
struct UnmatchedLists {
  std::vector<TextRange> left;
  std::vector<SegmentAndRange> middle;
  std::vector<TextRange> right;

  // Whether k names an entry of all three lists.
  bool holds(qsizetype k) const {
    return k >= 0 && size_t(k) < left.size() && size_t(k) < middle.size() && size_t(k) < right.size();
  }
};

std::vector<TextRange> unmatchedRanges(const std::vector<SegmentAndRange>& segments) {
  std::vector<TextRange> ranges;
  for (const SegmentAndRange& entry : segments) {
    if (entry.first->type() == SegmentType::unmatched) ranges.push_back(entry.second);
  }
  return ranges;
}

UnmatchedLists collectUnmatched(const std::vector<SegmentAndRange>& left,
                                const std::vector<SegmentAndRange>& middle,
                                const std::vector<SegmentAndRange>& right) {
  UnmatchedLists lists;
  lists.left = unmatchedRanges(left);
  for (const SegmentAndRange& entry : middle) {
    if (entry.first->type() == SegmentType::unmatched) lists.middle.push_back(entry);
  }
  lists.right = unmatchedRanges(right);
  return lists;
}

// Whether `range` is still exactly one unmatched run of `text`. The first
// walk keeps the lists it collected while the steps edit the texts; a step
// can absorb an earlier triple into a wider one, whose old ranges then no
// longer describe a triple.
bool isUnmatchedRun(const AttributedString& text, TextRange range) {
  if (range.location < 0 || range.length <= 0 || range.end() > text.length()) return false;
  TextRange run;
  const auto segment = keel2SegmentAt(text, range.location, &run, {0, text.length()});
  return segment && segment->type() == SegmentType::unmatched && run == range;
}

// A nested merge's text for one range: nothing for a placeholder.
std::optional<QString> nestedInput(const AttributedString& text, TextRange range) {
  if (isEmptySegmentAt(text, range.location)) return QString();
  return text.substring(range);
}

}  // namespace

void ThreeAttributedStrings::refineUnmatchedSegments() {
  UnmatchedLists lists =
      collectUnmatched(lhsSegmentsAndRanges(), middleSegmentsAndRanges(), rhsSegmentsAndRanges());
  for (qsizetype k = qsizetype(lists.middle.size()) - 1; lists.holds(k); --k) {
    TextRange leftRange = lists.left[size_t(k)];
    const std::int64_t middleIndex = lists.middle[size_t(k)].first->index();
    TextRange middleRange = lists.middle[size_t(k)].second;
    TextRange rightRange = lists.right[size_t(k)];
    const MergePaneArray<TextRange> ranges{{leftRange, middleRange, rightRange}};
    const auto isTriple = [&] {
      for (const MergePane pane : kMergePanes) {
        if (!isUnmatchedRun(m_texts[pane], ranges[pane])) return false;
      }
      return true;
    };
    if (!isTriple()) continue;
    if (splitRepeatedInsertion(leftRange, middleRange, rightRange, false)) continue;
    markUnmatchedSpan(middleIndex, leftRange, middleRange, rightRange);
    if (middleRange.length <= 0) continue;
    if (reclassify(leftRange, middleRange, rightRange)) continue;
    mergeNested(leftRange, middleRange, rightRange);
    lists = collectUnmatched(lhsSegmentsAndRanges(), middleSegmentsAndRanges(), rhsSegmentsAndRanges());
  }
  finishUnmatchedSegments();
}

void ThreeAttributedStrings::mergeNested(TextRange leftRange, TextRange middleRange, TextRange rightRange) {
  const MergePaneArray<TextRange> ranges{{leftRange, middleRange, rightRange}};
  MergePaneArray<QString> inputs;
  for (const MergePane pane : kMergePanes) {
    const std::optional<QString> input = nestedInput(m_texts[pane], ranges[pane]);
    if (!input) return;
    inputs[pane] = *input;
  }
  const std::optional<MergeToolData> data =
      buildMergeToolData(inputs[MergePane::left], inputs[MergePane::middle], inputs[MergePane::right],
                         m_conflictMarkers, m_relativePath, Encoding::utf8());
  if (!data) return;
  const std::optional<AttributedStringTriple> built = buildAlignedStrings(*data);
  if (!built || !built->left || !built->middle || !built->right) return;
  const MergePaneArray<const AttributedString*> aligned{
      {built->left.get(), built->middle.get(), built->right.get()}};

  // The merge input drops a leading byte-order mark, turns CR LF into LF and
  // ends the middle with a line feed: a result whose text differs from what
  // the panes hold would change the merged file, and one whose texts differ
  // in run count would break the alignment.
  const auto segmentCount = [](const AttributedString& text) -> std::optional<size_t> {
    const auto segments = vantry::segmentsAndRanges(text);
    if (!segments) return std::nullopt;
    return segments->size();
  };
  const std::optional<size_t> leftCount = segmentCount(*aligned[MergePane::left]);
  if (!leftCount) return;
  for (const MergePane pane : kMergePanes) {
    if (segmentCount(*aligned[pane]) != leftCount) return;
    if (joinedText(*aligned[pane], {0, aligned[pane]->length()}) != joinedText(m_texts[pane], ranges[pane])) {
      return;
    }
  }

  for (const MergePane pane : kMergePanes) m_texts[pane].replaceCharacters(ranges[pane], *aligned[pane]);
  dropCaches();
  renumberSegments();
}

void ThreeAttributedStrings::finishUnmatchedSegments() {
  renumberSegments();
  UnmatchedLists lists =
      collectUnmatched(lhsSegmentsAndRanges(), middleSegmentsAndRanges(), rhsSegmentsAndRanges());
  for (qsizetype k = qsizetype(lists.middle.size()) - 1; lists.holds(k); --k) {
    TextRange leftRange = lists.left[size_t(k)];
    TextRange middleRange = lists.middle[size_t(k)].second;
    TextRange rightRange = lists.right[size_t(k)];
    splitRepeatedInsertion(leftRange, middleRange, rightRange, true);
    lists = collectUnmatched(lhsSegmentsAndRanges(), middleSegmentsAndRanges(), rhsSegmentsAndRanges());
  }
}

}  // namespace vantry
