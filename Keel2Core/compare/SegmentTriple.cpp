/*
 * Reduces a three-pane merge run to a two-sided pair, the middle as side A, with newline
 * highlighting off.
 */
#include "Keel2Core/compare/SegmentTriple.h"

namespace vantry {

SegmentPair SegmentTriple::segmentPair(bool withLeft) const {
  return SegmentPair({{runs[MergePane::middle], runs[withLeft ? MergePane::left : MergePane::right]}}, false);
}

SegmentPair SegmentTriple::comparisonPair() const {
  return segmentPair(type() == SegmentType::context || leftText() == middleText());
}

}  // namespace vantry
