/*
 * Turns legibility demands on bands and marks into ordered lists of contrast floors and leaves the
 * search for a lightness to withLightnessMeeting. Since that search gives up floors from the end
 * of the list, the order in which colours are collected and floors are pushed decides what is
 * sacrificed first.
 */
#include "UtilityKit/LegibleShades.h"

#include "UtilityKit/ContrastFloor.h"
#include "platform/ui/appearance/SystemColors.h"
#include "themes/MetaTheme.h"
#include "themes/Theme.h"

#include <algorithm>

namespace vantry {

using platform::ui::SystemColor;
using platform::ui::SystemColors;

namespace {

// Contrast floors, as WCAG ratios.
constexpr double kTextOnMark = 3.0;
constexpr double kTextOnBand = 3.0;
constexpr double kBandOnPage = 1.25;
constexpr double kMarkOnBand = 1.15;
// Painting rounds every channel to 8 bits, which moves a ratio by up to
// about 1.5% at the darkest shades.
constexpr double kHeadroom = 1.02;

}  // namespace

std::vector<QColor> offeredTextColours(bool dark, const QColor& first) {
  std::vector<QColor> colours;
  const auto add = [&colours](const QColor& colour) {
    // Skips duplicates by a linear search instead of sorting, which keeps `first` in front and so
    // makes its floor the last one given up.
    if (std::find(colours.begin(), colours.end(), colour) == colours.end()) colours.push_back(colour);
  };
  add(first);
  add(SystemColors::color(SystemColor::text, dark));
  for (MetaTheme meta : kAllMetaThemes) {
    if (const Theme* theme = themeFor(meta, dark)) {
      for (const QColor& colour : theme->textColours()) add(colour);
    }
  }
  return colours;
}

QColor legibleBand(const QColor& band, const QColor& page, const std::vector<QColor>& texts) {
  std::vector<ContrastFloor> floors;
  for (const QColor& text : texts) floors.push_back({page, 1, text, kTextOnBand * kHeadroom});
  // Pushed last so that it is dropped before any text floor. The ratio asked for is 1.25 * 1.02 =
  // 1.275.
  floors.push_back({page, 1, page, kBandOnPage * kHeadroom});
  return withLightnessMeeting(band, floors);
}

QColor legibleMark(const QColor& mark, double opacity, const std::vector<QColor>& belows, const QColor& band,
                   const std::vector<QColor>& texts) {
  std::vector<ContrastFloor> floors;
  for (const QColor& below : belows) {
    // One floor for each pair: two backgrounds and five texts make ten, and texts over later
    // backgrounds are given up earlier.
    for (const QColor& text : texts) floors.push_back({below, opacity, text, kTextOnMark * kHeadroom});
  }
  floors.push_back({band, opacity, band, kMarkOnBand * kHeadroom});
  return withLightnessMeeting(mark, floors);
}

}  // namespace vantry
