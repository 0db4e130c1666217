#include "Keel2Core/merge/CommonContextRanges.h"

#include "Keel2Core/compare/AttributedStringBuilder.h"
#include "Keel2Core/compare/SimpleSegment.h"
#include "Keel2Core/merge/RawSegmentSequence.h"
#include "Keel2Core/merge/SideConflictComponents.h"

#include <algorithm>
#include <optional>

namespace vantry {

using LineType = RawDeltaLine::LineType;
using platform::TextRange;

namespace {

enum class DeltaSide { old, updated };

std::vector<RawDeltaLine> sideLines(const std::optional<Delta>& delta, const ConflictMarkers& conflictMarkers,
                                    DeltaSide side) {
  std::vector<RawDeltaLine> lines;
  if (!delta) return lines;
  for (const RawDeltaLinePair& pair : makeRawDeltaLines(*delta, true, conflictMarkers)) {
    lines.push_back(side == DeltaSide::old ? pair.old : pair.updated);
  }
  return lines;
}

// The stretch at `offset` into a side's context range that matches `length`
// units of the middle's. Kept inside the side's range: the middle text may
// end in a line feed added to it that the side's last line lacks.
TextRange partnerStretch(TextRange sideRange, qsizetype offset, qsizetype length) {
  const qsizetype location = sideRange.location + offset;
  return {location, std::clamp<qsizetype>(sideRange.end() - location, 0, length)};
}

}  // namespace

std::vector<TextRange> sideContextRanges(const std::vector<RawDeltaLine>& lines, const QString& text) {
  Stack<RawSegment> rawSegments([raw = RawSegmentSequence(lines)]() mutable { return raw.next(); });
  Stack<RawSegment> segments(
      [merged = MergedRawSegmentSequence(std::move(rawSegments))]() mutable { return merged.next(); });
  const std::vector<TextRange> lineStarts = lineRanges(text).first;
  std::vector<CookedSegment> cooked;
  while (const std::optional<RawSegment> segment = segments.pop()) {
    if (segment->type != LineType::context) continue;
    const bool isLast = !segments.peek();
    // An empty context segment holds no text of this side, wherever it is.
    if (segment->isEmpty) {
      cooked.push_back({LineType::context, std::nullopt});
      continue;
    }
    const ClosedLineRange span = segment->lineNumberRange;
    TextRange range =
        charRanges({{qsizetype(span.lower), qsizetype(span.upper - span.lower + 1)}}, lineStarts).front();
    // The lines after the last hunk are not lines of the delta.
    if (isLast) range.length = text.size() - range.location;
    cooked.push_back({LineType::context, range});
  }
  std::vector<TextRange> result;
  for (const CookedSegment& segment : cooked) {
    if (segment.charRange) result.push_back(*segment.charRange);
  }
  return result;
}

ContextRangeTriple commonContextRanges(const MergeToolData& mergeToolData) {
  const ConflictMarkers& markers = mergeToolData.conflictMarkers;
  const std::vector<TextRange> left = sideContextRanges(
      sideLines(mergeToolData.middleFromLeft, markers, DeltaSide::old), mergeToolData.leftContents);
  const std::vector<TextRange> middleOfLeft = sideContextRanges(
      sideLines(mergeToolData.middleFromLeft, markers, DeltaSide::updated), mergeToolData.middleContents);
  const std::vector<TextRange> right = sideContextRanges(
      sideLines(mergeToolData.middleFromRight, markers, DeltaSide::old), mergeToolData.rightContents);
  const std::vector<TextRange> middleOfRight = sideContextRanges(
      sideLines(mergeToolData.middleFromRight, markers, DeltaSide::updated), mergeToolData.middleContents);

  ContextRangeTriple result;
  // Both sides of a delta have the same context stretches; should one list
  // still run out before its partner, the walk ends there.
  size_t a = 0;
  size_t b = 0;
  while (a < middleOfLeft.size() && b < middleOfRight.size() && a < left.size() && b < right.size()) {
    const TextRange ml = middleOfLeft[a];
    const TextRange mr = middleOfRight[b];
    std::optional<qsizetype> start;
    if (mr.location <= ml.location && ml.location < mr.end()) {
      start = ml.location;
    } else if (ml.location <= mr.location && mr.location < ml.end()) {
      start = mr.location;
    }
    if (start) {
      const qsizetype length = std::min(ml.end(), mr.end()) - *start;
      result.left.push_back(partnerStretch(left[a], *start - ml.location, length));
      result.right.push_back(partnerStretch(right[b], *start - mr.location, length));
      result.middle.push_back({*start, length});
    }
    if (ml.end() < mr.end()) {
      ++a;
    } else {
      ++b;
    }
  }
  return result;
}

}  // namespace vantry
