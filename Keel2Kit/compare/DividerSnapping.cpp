/*
 * Pure arithmetic for the strips between side-by-side panes: one function pulls a dragged strip
 * onto the equal-width place, the other recentres a lone strip.
 */
#include "Keel2Kit/compare/DividerSnapping.h"

#include <cmath>
#include <cstdlib>

namespace vantry::dividerSnapping {

namespace {
constexpr int kSnapDistance = 20;
constexpr double kCentringDistance = 40;
}  // namespace

int snappedHandlePosition(int handle, int proposed, int paneCount, int splitWidth, int stripWidth) {
  if (paneCount < 2 || handle < 0 || handle > paneCount - 2) return proposed;
  const double paneWidth = double(splitWidth - (paneCount - 1) * stripWidth) / paneCount;
  const int equal = int(std::lround(paneWidth));
  // Three panes across 1000 with strips of 10 get 327 each, so handle 1 belongs at 664 and a drag
  // to 650 lands there.
  const int target = equal * (handle + 1) + stripWidth * handle;
  return std::abs(proposed - target) <= kSnapDistance ? target : proposed;
}

std::optional<int> centredTwoPaneHandle(int splitWidth, int stripWidth, int leftPaneWidth, bool force) {
  const double centre = (splitWidth - stripWidth) * 0.5;
  if (!force && std::abs(centre - leftPaneWidth) >= kCentringDistance) return std::nullopt;
  return int(std::lround(centre));
}

}  // namespace vantry::dividerSnapping
