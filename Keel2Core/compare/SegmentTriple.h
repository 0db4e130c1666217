#pragma once

#include "Keel2Core/compare/SegmentPair.h"

namespace vantry {

// One segment number on the three texts of a merge.
struct SegmentTriple {
  std::shared_ptr<const Keel2Segment> _left;
  platform::TextRange leftRange;
  QString leftText;
  bool isLeftEmpty = false;
  std::shared_ptr<const Keel2Segment> _middle;
  platform::TextRange middleRange;
  QString middleText;
  bool isMiddleEmpty = false;
  std::shared_ptr<const Keel2Segment> _right;
  platform::TextRange rightRange;
  QString rightText;
  bool isRightEmpty = false;

  std::shared_ptr<const Segment> left() const { return _left; }
  std::shared_ptr<const Segment> middle() const { return _middle; }
  std::shared_ptr<const Segment> right() const { return _right; }
  SegmentType type() const { return _middle->type(); }

  // The middle (side A) with the left (true) or the right side (side B).
  SegmentPair segmentPair(bool withLeft) const;
  // The middle with the left side when the middle is context or equals the
  // left text, else with the right side.
  SegmentPair comparisonPair() const;
};

}  // namespace vantry
