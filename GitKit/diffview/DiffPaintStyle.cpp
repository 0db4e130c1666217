/*
 * Builds the paint colours in order of dependence: first the page and the text colours that must
 * stay readable, then each band against both, then the word mark against its band. Changing the
 * page or the theme's foreground can therefore shift every band and mark, while the selection and
 * label colours come straight from the system palette for the appearance.
 */
#include "GitKit/diffview/DiffPaintStyle.h"

#include "UtilityKit/Colourway.h"
#include "UtilityKit/LegibleShades.h"
#include "platform/ui/appearance/SystemColors.h"
#include "themes/Theme.h"

#include <vector>

namespace vantry {

using platform::ui::SystemColor;
using platform::ui::SystemColors;

namespace {

// Word marks lie only on changed lines, so always on their band.
DiffBandShades bandShades(Colourway way, bool dark, const QColor& page, const std::vector<QColor>& texts) {
  // Must come before the mark, which is judged against this adjusted band and not against the
  // colourway's raw shade.
  const QColor band = legibleBand(ColourwayShades::faintFillColor(way, dark), page, texts);
  return {band, ColourwayShades::fillColor(way, dark), ColourwayShades::selectedFillColor(way, dark),
          legibleMark(ColourwayShades::strongColor(way, dark), DiffPaintStyle::kWordMarkOpacity, {band}, band,
                      texts)};
}

}  // namespace

// The pointer refers into this style and is valid only as long as the style is.
const DiffBandShades* DiffPaintStyle::shadesOf(LineOrigin origin) const {
  if (isAddition(origin)) return &added;
  if (isDeletion(origin)) return &removed;
  return nullptr;
}

DiffPaintStyle diffPaintStyle(bool dark, const Theme* theme, std::optional<QColor> page) {
  DiffPaintStyle style;
  style.dark = dark;
  style.textBackground = page.value_or(ColourwayShades::textBackgroundColor(dark));
  // A theme without a foreground of its own counts like no theme here.
  const std::vector<QColor> texts =
      offeredTextColours(dark, theme && theme->foreground() ? *theme->foreground()
                                                            : SystemColors::color(SystemColor::text, dark));
  style.added = bandShades(Colourway::green, dark, style.textBackground, texts);
  style.removed = bandShades(Colourway::red, dark, style.textBackground, texts);
  style.selection = SystemColors::color(SystemColor::selectedTextBackground, dark);
  style.unemphasizedSelection = SystemColors::color(SystemColor::unemphasizedSelectedTextBackground, dark);
  style.text = SystemColors::color(SystemColor::text, dark);
  style.secondaryLabel = SystemColors::color(SystemColor::secondaryLabel, dark);
  return style;
}

}  // namespace vantry
