#pragma once

#include "GitCore/history/RawTrack.h"

#include <QList>
#include <QRectF>

#include <cstdint>
#include <optional>

namespace vantry {

// Where the lanes of one history row lie, all in points and derived from the
// stroke width of a lane. With a device pixel ratio, insets and lane centres
// are snapped so that a lane's stroke starts on a pixel boundary; without one
// (a view in no window) they stay unrounded.
class CommitGraphGeometry {
 public:
  static constexpr double kDefaultTrackLineWidth = 4.0;
  static constexpr double kTrackWidthRatio = 3.5;
  static constexpr double kCircleRadiusRatio = 1.25;

  explicit CommitGraphGeometry(double trackLineWidth = kDefaultTrackLineWidth,
                               std::optional<double> devicePixelRatio = std::nullopt);

  double trackLineWidth() const { return m_lineWidth; }
  // Width of one lane, a whole number of points.
  double laneWidth() const;
  // Room kept left of the first lane, for the selection halo.
  double sideInset() const;
  double ringRadius() const { return m_lineWidth * kCircleRadiusRatio; }
  double ringLineWidth() const { return m_lineWidth * 0.75; }
  // Inner edge of the ring's stroke.
  double cutOutRadius() const { return ringRadius() - ringLineWidth() / 2; }

  // Horizontal centre of `lane`.
  double xPosition(std::int16_t lane) const;
  // The width the row's lanes need: 0 without tracks.
  double intrinsicWidth(const QList<RawTrack>& childTracks, const QList<RawTrack>& parentTracks) const;
  // The square the commit ring is drawn in, on the lane of the commit and the
  // vertical middle of `bounds`.
  QRectF commitCircleRect(std::int16_t commitIndex, const QRectF& bounds) const;

  // The line width every row of a history list gets, from the most lanes any
  // loaded row has (none without a commit list): thinner as the graph widens.
  static double trackLineWidth(std::optional<int> maxTrackCount, std::optional<double> devicePixelRatio);

 private:
  double m_lineWidth;
  std::optional<double> m_scale;
};

}  // namespace vantry
