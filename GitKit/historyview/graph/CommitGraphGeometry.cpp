/*
 * Computes lane positions, insets and widths from one stroke width, rounding to device pixels when
 * a ratio is known. Lane width and side inset feed the lane centres, which in turn place the
 * commit ring.
 */
#include "GitKit/historyview/graph/CommitGraphGeometry.h"

#include <algorithm>
#include <cmath>

namespace vantry {

namespace {

// Rounding here is to the nearest whole number with halves away from zero,
// which std::round does.
double toPixels(double value, double scale) { return std::round(value * scale) / scale; }

}  // namespace

CommitGraphGeometry::CommitGraphGeometry(double trackLineWidth, std::optional<double> devicePixelRatio)
    : m_lineWidth(trackLineWidth), m_scale(devicePixelRatio) {
  // The ratio is used as a divisor, so zero or less counts as no ratio at all.
  if (m_scale && *m_scale <= 0) m_scale.reset();
}

double CommitGraphGeometry::laneWidth() const { return std::round(m_lineWidth * kTrackWidthRatio); }

double CommitGraphGeometry::sideInset() const {
  const double inset = m_lineWidth >= 3.5 ? m_lineWidth / 2 : 0.0;
  return m_scale ? toPixels(inset, *m_scale) : inset;
}

// At width 3.5 and ratio 2, lane 0 has its centre at 12 / 2 + 2 / 2 = 7. The stroke's left edge
// would be 5.25, inside a pixel, so the centre moves to 6.75 and the edge to 5.
double CommitGraphGeometry::xPosition(std::int16_t lane) const {
  const double lw = laneWidth();
  const double x = lane * lw + lw / 2 + sideInset() / 2;
  if (!m_scale) return x;
  const double s = *m_scale;
  double snapped = toPixels(x, s);
  // Half a pixel left when the stroke's left edge would fall inside a pixel.
  if (std::fmod(snapped - m_lineWidth / 2, 1.0 / s) != 0.0) snapped -= 1.0 / (2 * s);
  return snapped;
}

double CommitGraphGeometry::intrinsicWidth(const QList<RawTrack>& childTracks,
                                           const QList<RawTrack>& parentTracks) const {
  if (childTracks.isEmpty() && parentTracks.isEmpty()) return 0;
  int highest = 0;
  for (const QList<RawTrack>* tracks : {&childTracks, &parentTracks})
    for (const RawTrack& track : *tracks) highest = std::max({highest, int(track.from), int(track.to)});
  // Lanes count from 0: with 2 the highest at width 4, the row needs 14 * 3 + 2 = 44 points.
  return laneWidth() * (highest + 1) + sideInset();
}

QRectF CommitGraphGeometry::commitCircleRect(std::int16_t commitIndex, const QRectF& bounds) const {
  const double radius = ringRadius();
  return {xPosition(commitIndex) - radius, bounds.center().y() - radius, 2 * radius, 2 * radius};
}

double CommitGraphGeometry::trackLineWidth(std::optional<int> maxTrackCount,
                                           std::optional<double> devicePixelRatio) {
  // Up to 3 lanes keep the full width and more than 12 share the thinnest. For 8 lanes, 5 steps
  // give 3.125, which ratio 2 rounds to 3.
  int steps = 0;
  if (maxTrackCount) steps = *maxTrackCount > 12 ? 10 : std::max(*maxTrackCount, 3) - 3;
  const double width = kDefaultTrackLineWidth - 0.175 * steps;
  if (devicePixelRatio && *devicePixelRatio > 0) return toPixels(width, *devicePixelRatio);
  return width;
}

}  // namespace vantry
