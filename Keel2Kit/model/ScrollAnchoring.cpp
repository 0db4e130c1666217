#include "Keel2Kit/model/ScrollAnchoring.h"

#include <algorithm>
#include <cmath>

namespace vantry::scrollAnchoring {

double ratio(const PaneMetrics& pane) {
  const double top = std::max(0.0, pane.visibleY + pane.topInset);
  const double result = top / (pane.textHeight - pane.visibleHeight + pane.bottomInset);
  if (std::isnan(result) || result > 1) {
    return 1;
  }
  return result;
}

std::int64_t anchorCharacterIndex(std::int64_t insertionIndex, std::int64_t textLength) {
  return std::max<std::int64_t>(0, std::min(insertionIndex, textLength - 2));
}

double fraction(double centreY, const std::optional<QRectF>& segmentRect) {
  if (!segmentRect) {
    return 0.5;
  }
  const double result = (centreY - segmentRect->y()) / segmentRect->height();
  if (std::isnan(result) || result < 0) {
    return 0;
  }
  return std::min(result, 1.0);
}

double blendExponent(double heightDifference, double textHeight) {
  const double k = heightDifference / textHeight * 1000;
  return std::isnan(k) || k < 2 ? 2.0 : k;
}

std::optional<double> followY(const PaneMetrics& follower, const std::optional<QRectF>& segmentRect,
                              double fraction, double ratio, double heightDifference) {
  const double half = (follower.visibleHeight - follower.bottomInset) * 0.5;
  // The centre of the pane scrolled so that ratio() reads `ratio` back: a
  // follower whose text matches the driver's then lands where the driver
  // is at every ratio, and the blend never moves its rows off the driver's.
  const double linear = (follower.textHeight - follower.visibleHeight + follower.bottomInset) * ratio + half;
  double y = linear - half - follower.topInset;
  if (segmentRect) {
    const double target = segmentRect->y() + segmentRect->height() * fraction;
    const double w =
        std::pow(2 * std::abs(0.5 - ratio), blendExponent(heightDifference, follower.textHeight));
    y = (1 - w) * target + w * linear - half - follower.topInset;
  }
  if (y == 0 || std::isnormal(y)) {
    return y;
  }
  return std::nullopt;
}

}  // namespace vantry::scrollAnchoring
