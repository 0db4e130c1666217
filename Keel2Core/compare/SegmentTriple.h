#pragma once

#include "Keel2Core/compare/SegmentPair.h"

namespace vantry {

// One segment number on the three texts of a merge: each pane's run of it.
struct SegmentTriple {
  MergePaneArray<SegmentRun> runs;

  std::shared_ptr<const Segment> left() const { return runs[MergePane::left].segment; }
  std::shared_ptr<const Segment> middle() const { return runs[MergePane::middle].segment; }
  std::shared_ptr<const Segment> right() const { return runs[MergePane::right].segment; }
  const platform::TextRange& leftRange() const { return runs[MergePane::left].range; }
  const platform::TextRange& middleRange() const { return runs[MergePane::middle].range; }
  const platform::TextRange& rightRange() const { return runs[MergePane::right].range; }
  const QString& leftText() const { return runs[MergePane::left].text; }
  const QString& middleText() const { return runs[MergePane::middle].text; }
  const QString& rightText() const { return runs[MergePane::right].text; }
  bool isLeftEmpty() const { return runs[MergePane::left].isEmpty; }
  bool isMiddleEmpty() const { return runs[MergePane::middle].isEmpty; }
  bool isRightEmpty() const { return runs[MergePane::right].isEmpty; }
  SegmentType type() const { return runs[MergePane::middle].segment->type(); }

  // The middle (side A) with the left (true) or the right side (side B).
  SegmentPair segmentPair(bool withLeft) const;
  // The middle with the left side when the middle is context or equals the
  // left text, else with the right side.
  SegmentPair comparisonPair() const;
};

}  // namespace vantry
