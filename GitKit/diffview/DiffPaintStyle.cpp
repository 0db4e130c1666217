#include "GitKit/diffview/DiffPaintStyle.h"

#include "UtilityKit/Colourway.h"
#include "UtilityKit/ContrastFloor.h"
#include "platform/ui/appearance/SystemColors.h"
#include "themes/MetaTheme.h"
#include "themes/Theme.h"

#include <algorithm>
#include <vector>

namespace vantry {

using platform::ui::SystemColor;
using platform::ui::SystemColors;

namespace {

// Contrast floors, as WCAG ratios, that the bands and word marks keep with
// every text colour the diff can show; the compare panes keep the same.
constexpr double kTextOnMark = 3.0;
constexpr double kTextOnBand = 3.0;
constexpr double kBandOnPage = 1.25;
constexpr double kMarkOnBand = 1.15;
// Painting rounds every channel to 8 bits, which moves a ratio by up to
// about 1.5% at the darkest shades.
constexpr double kHeadroom = 1.02;

// The text colours of every theme the settings offer in this appearance:
// choosing another meta theme recolours the text without a new style.
std::vector<QColor> textColours(bool dark, const Theme* theme) {
  std::vector<QColor> colours;
  const auto add = [&colours](const QColor& colour) {
    if (std::find(colours.begin(), colours.end(), colour) == colours.end()) colours.push_back(colour);
  };
  if (theme && theme->foreground()) add(*theme->foreground());
  add(SystemColors::color(SystemColor::text, dark));
  for (MetaTheme meta : kAllMetaThemes) {
    if (const Theme* each = themeFor(meta, dark)) {
      for (const QColor& colour : each->textColours()) add(colour);
    }
  }
  return colours;
}

// Text legibility comes first: a band too faint to see beats text that
// cannot be read.
QColor legibleBand(const QColor& band, const QColor& page, const std::vector<QColor>& texts) {
  std::vector<ContrastFloor> floors;
  for (const QColor& text : texts) floors.push_back({page, 1, text, kTextOnBand * kHeadroom});
  floors.push_back({page, 1, page, kBandOnPage * kHeadroom});
  return withLightnessMeeting(band, floors);
}

// Word marks lie only on changed lines, so always on their band.
QColor legibleMark(const QColor& mark, const QColor& band, const std::vector<QColor>& texts) {
  std::vector<ContrastFloor> floors;
  for (const QColor& text : texts)
    floors.push_back({band, DiffPaintStyle::kWordMarkOpacity, text, kTextOnMark * kHeadroom});
  floors.push_back({band, DiffPaintStyle::kWordMarkOpacity, band, kMarkOnBand * kHeadroom});
  return withLightnessMeeting(mark, floors);
}

DiffBandShades bandShades(Colourway way, bool dark, const QColor& page, const std::vector<QColor>& texts) {
  const QColor band = legibleBand(ColourwayShades::faintFillColor(way, dark), page, texts);
  return {band, ColourwayShades::fillColor(way, dark), ColourwayShades::selectedFillColor(way, dark),
          legibleMark(ColourwayShades::strongColor(way, dark), band, texts)};
}

}  // namespace

const DiffBandShades* DiffPaintStyle::shadesOf(LineOrigin origin) const {
  if (isAddition(origin)) return &added;
  if (isDeletion(origin)) return &removed;
  return nullptr;
}

DiffPaintStyle diffPaintStyle(bool dark, const Theme* theme) {
  DiffPaintStyle style;
  style.dark = dark;
  style.textBackground = ColourwayShades::textBackgroundColor(dark);
  const std::vector<QColor> texts = textColours(dark, theme);
  style.added = bandShades(Colourway::green, dark, style.textBackground, texts);
  style.removed = bandShades(Colourway::red, dark, style.textBackground, texts);
  style.selection = SystemColors::color(SystemColor::selectedTextBackground, dark);
  style.unemphasizedSelection = SystemColors::color(SystemColor::unemphasizedSelectedTextBackground, dark);
  style.text = SystemColors::color(SystemColor::text, dark);
  style.secondaryLabel = SystemColors::color(SystemColor::secondaryLabel, dark);
  return style;
}

}  // namespace vantry
