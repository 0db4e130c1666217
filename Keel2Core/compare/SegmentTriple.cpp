#include "Keel2Core/compare/SegmentTriple.h"

namespace vantry {

SegmentPair SegmentTriple::segmentPair(bool withLeft) const {
  if (withLeft) {
    return {_middle, middleRange, middleText, isMiddleEmpty, _left, leftRange, leftText, isLeftEmpty, false};
  }
  return {_middle,    middleRange, middleText,   isMiddleEmpty, _right,
          rightRange, rightText,   isRightEmpty, false};
}

SegmentPair SegmentTriple::comparisonPair() const {
  return segmentPair(_middle->type() == SegmentType::context || leftText == middleText);
}

}  // namespace vantry
