#pragma once

#include "Keel2Core/compare/SegmentType.h"

#include <QPainterPath>
#include <QRectF>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace vantry {

// The bands across the strip between two panes that join the same change
// segment on both sides. Pure geometry: the panes measure, this pairs and
// shapes; y runs downward in every coordinate here.
namespace dividerLinks {

// The vertical extent of one change segment in a pane's text.
struct EntryExtents {
  std::int64_t index = 0;
  SegmentType type = SegmentType::context;
  double minY = 0;
  double maxY = 0;
  friend bool operator==(const EntryExtents&, const EntryExtents&) = default;
};

// Segment indexes `location` through `location + length`, both included.
struct SegmentIndexRange {
  std::int64_t location = 0;
  std::int64_t length = 0;
  friend bool operator==(const SegmentIndexRange&, const SegmentIndexRange&) = default;
};

// Everything visible in either pane and all between.
SegmentIndexRange visibleUnion(SegmentIndexRange left, SegmentIndexRange right);

// The extent of a run whose glyphs are bounded by `bounds`. The empty line
// after a final line break is left out when the run reaches it (for a run
// of two characters or more, or any run in the middle pane). A placeholder
// in a side pane narrows to 1 point in the middle of its line.
struct RunShape {
  QRectF bounds;
  QRectF extraLine;  // empty when the text does not end with a line break
  qsizetype length = 0;
  bool isPlaceholder = false;
  bool isMiddlePane = false;
};
EntryExtents entryExtents(std::int64_t index, SegmentType type, const RunShape& run);

// The entries of both sides that hold the same index, paired in order; an
// index repeated on one side is paired only while the other side has one.
std::vector<std::pair<EntryExtents, EntryExtents>> pairEntries(const std::vector<EntryExtents>& left,
                                                               const std::vector<EntryExtents>& right);

// The band between the left edge's stretch [leftTop, leftBottom] and the
// right edge's [rightTop, rightBottom] of a strip `width` wide: two curves
// that leave and reach the edges horizontally, the straight sides 1 point
// outside the strip so that only the curves show.
QPainterPath linkOutline(double width, double leftTop, double leftBottom, double rightTop,
                         double rightBottom);

// The first band (in `outlines` order) under `point`, by index in the list.
std::optional<size_t> bandAt(const std::vector<QPainterPath>& outlines, QPointF point);

}  // namespace dividerLinks

}  // namespace vantry
