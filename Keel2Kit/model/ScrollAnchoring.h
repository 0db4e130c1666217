#pragma once

#include <QRectF>

#include <cstdint>
#include <optional>

namespace vantry {

// Where a pane is scrolled, as the segment at its visible centre: panes of
// different heights scroll together by showing the same point of the same
// segment, blended into plain proportional scrolling near the ends so that
// all panes reach their ends together.
namespace scrollAnchoring {

struct ScrollAnchor {
  std::int64_t segmentIndex = 0;
  double fraction = 0;  // 0 to 1 down the segment's rectangle
  double ratio = 0;     // at most 1 down the whole text
  friend bool operator==(const ScrollAnchor&, const ScrollAnchor&) = default;
};

// A pane's vertical geometry, read afresh for every call.
struct PaneMetrics {
  double visibleY = 0;
  double visibleHeight = 0;
  double topInset = 0;
  double bottomInset = 0;
  double textHeight = 0;
};

// How far down the text the pane is scrolled, at most 1 (a not-a-number
// counts as 1). A text shorter than the visible area may give a negative
// ratio, kept as it is.
double ratio(const PaneMetrics& pane);

// The insertion index the anchor is read at: a centre below the last line
// anchors on the character before the final line break.
std::int64_t anchorCharacterIndex(std::int64_t insertionIndex, std::int64_t textLength);

// How far down `segmentRect` the centre lies, 0 to 1; 0.5 without a rectangle.
double fraction(double centreY, const std::optional<QRectF>& segmentRect);

// The blend exponent for a height difference between the panes: never
// below 2, so equal panes align on segments only around the middle.
double blendExponent(double heightDifference, double textHeight);

// The y the follower is scrolled to for the driver's anchor, or none when
// the position is not finite (degenerate geometry leaves the pane alone).
// Without a rectangle for the segment the follower scrolls by ratio alone.
std::optional<double> followY(const PaneMetrics& follower, const std::optional<QRectF>& segmentRect,
                              double fraction, double ratio, double heightDifference);

}  // namespace scrollAnchoring

}  // namespace vantry
