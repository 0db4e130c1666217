/*
 * Turns measured runs into the shapes drawn between two panes. The steps build on each other:
 * visibleUnion gives the indexes to look at, entryExtents the height of each run, pairEntries the
 * matches across the strip, and linkOutline one path per match, which bandAt then tests against a
 * point. All of them are free functions without shared state.
 */
#include "Keel2Kit/model/DividerLinkGeometry.h"

#include <algorithm>

namespace vantry::dividerLinks {

SegmentIndexRange visibleUnion(SegmentIndexRange left, SegmentIndexRange right) {
  const std::int64_t start = std::min(left.location, right.location);
  // The end index is itself included, so no 1 is added: {2, 3} and {7, 1} cover 2 to 5 and 7 to 8,
  // which gives {2, 6}.
  const std::int64_t end = std::max(left.location + left.length, right.location + right.length);
  return {start, end - start};
}

EntryExtents entryExtents(std::int64_t index, SegmentType type, const RunShape& run) {
  QRectF bounds = run.bounds;
  // The comparisons are strict, so a run that merely touches the empty line keeps its full height.
  if (!run.extraLine.isEmpty() && bounds.bottom() > run.extraLine.top() &&
      bounds.top() < run.extraLine.bottom() && (run.isMiddlePane || run.length >= 2)) {
    bounds.setBottom(run.extraLine.top());
  }
  if (!run.isMiddlePane && run.isPlaceholder) {
    // Taken after the cut above, so the middle is that of the remaining height: 40 to 60 becomes
    // 49 to 50.
    const double middle = bounds.center().y();
    return {index, type, middle - 1, middle};
  }
  return {index, type, bounds.top(), bounds.bottom()};
}

std::vector<std::pair<EntryExtents, EntryExtents>> pairEntries(const std::vector<EntryExtents>& left,
                                                               const std::vector<EntryExtents>& right) {
  const auto holds = [](const std::vector<EntryExtents>& list, std::int64_t index) {
    return std::any_of(list.begin(), list.end(), [&](const EntryExtents& e) { return e.index == index; });
  };
  std::vector<EntryExtents> leftShared;
  for (const EntryExtents& entry : left) {
    if (holds(right, entry.index)) {
      leftShared.push_back(entry);
    }
  }
  std::vector<EntryExtents> rightShared;
  for (const EntryExtents& entry : right) {
    if (holds(leftShared, entry.index)) {
      rightShared.push_back(entry);
    }
  }
  std::vector<std::pair<EntryExtents, EntryExtents>> pairs;
  // Pairing goes by position in the filtered lists, so both sides must list their indexes in the
  // same order. Left 1, 3, 5 and right 3, 4, 5 both reduce to 3, 5 and give two pairs.
  for (size_t i = 0; i < std::min(leftShared.size(), rightShared.size()); ++i) {
    pairs.emplace_back(leftShared[i], rightShared[i]);
  }
  return pairs;
}

QPainterPath linkOutline(double width, double leftTop, double leftBottom, double rightTop,
                         double rightBottom) {
  const double middle = width / 2;
  QPainterPath path;
  path.moveTo(-1, leftTop);
  path.lineTo(-1, leftBottom);
  // Each control point has the height of its own end point, which makes the curve horizontal
  // there. For a width of 20 the controls lie at x 10 and the ends at -1 and 21.
  path.cubicTo(middle, leftBottom, middle, rightBottom, width + 1, rightBottom);
  path.lineTo(width + 1, rightTop);
  path.cubicTo(middle, rightTop, middle, leftTop, -1, leftTop);
  path.closeSubpath();
  return path;
}

std::optional<size_t> bandAt(const std::vector<QPainterPath>& outlines, QPointF point) {
  for (size_t i = 0; i < outlines.size(); ++i) {
    if (outlines[i].contains(point)) {
      return i;
    }
  }
  return std::nullopt;
}

}  // namespace vantry::dividerLinks
