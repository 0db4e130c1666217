#include "Keel2Kit/compare/ComparePaneStyle.h"

#include "Keel2Kit/panes/MergeToolTextView.h"
#include "UtilityKit/ContrastFloor.h"
#include "platform/ui/appearance/SystemColors.h"
#include "themes/FontManager.h"
#include "themes/MetaTheme.h"
#include "themes/Theme.h"
#include "themes/TokenStyling.h"

#include <algorithm>

namespace vantry {

using platform::ui::SystemColor;
using platform::ui::SystemColors;

namespace {

// Contrast floors, as WCAG ratios, that the bands and word marks are made
// to keep with every text colour a pane can show.
constexpr double kTextOnMark = 3.0;
constexpr double kTextOnBand = 3.0;
constexpr double kBandOnPage = 1.25;
constexpr double kMarkOnBand = 1.15;
// Painting rounds every channel to 8 bits, which moves a ratio by up to
// about 1.5% at the darkest shades.
constexpr double kHeadroom = 1.02;

// The text colours of every theme the settings offer in this appearance,
// not only the current one: choosing another meta theme restyles the text
// but does not make a new pane style.
std::vector<QColor> textColours(bool dark, const QColor& text) {
  std::vector<QColor> colours;
  const auto add = [&colours](const QColor& colour) {
    if (std::find(colours.begin(), colours.end(), colour) == colours.end()) colours.push_back(colour);
  };
  add(text);
  add(SystemColors::color(SystemColor::text, dark));
  for (MetaTheme meta : kAllMetaThemes) {
    if (const Theme* theme = themeFor(meta, dark)) {
      for (const QColor& colour : theme->textColours()) add(colour);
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

// A mark lies on its segment's band, or on the page in a pane the merged
// segment was not taken from.
QColor legibleMark(const QColor& mark, const QColor& band, const QColor& page,
                   const std::vector<QColor>& texts) {
  std::vector<ContrastFloor> floors;
  for (const QColor& below : {band, page}) {
    for (const QColor& text : texts)
      floors.push_back({below, PaneStyle::kWordMarkOpacity, text, kTextOnMark * kHeadroom});
  }
  floors.push_back({band, PaneStyle::kWordMarkOpacity, band, kMarkOnBand * kHeadroom});
  return withLightnessMeeting(mark, floors);
}

}  // namespace

Colourway colourwayOf(SegmentType type) {
  switch (type) {
    case SegmentType::context:
      return Colourway::clear;
    case SegmentType::insertion:
      return Colourway::green;
    case SegmentType::removal:
      return Colourway::red;
    case SegmentType::conflict:
      return Colourway::conflictYellow;
    case SegmentType::modification:
      return Colourway::purple;
    case SegmentType::unmatched:
      return Colourway::unmatchedOrange;
  }
  return Colourway::clear;
}

PaneStyle comparePaneStyle(bool dark, const Theme* theme) {
  PaneStyle style;
  style.diffFont = FontManager::font();
  style.gutterFont = FontManager::gutterFont();
  style.textBackground = ColourwayShades::textBackgroundColor(dark);
  const std::optional<QColor> foreground = theme ? theme->foreground() : std::nullopt;
  style.text = foreground.value_or(SystemColors::color(SystemColor::text, dark));
  style.secondaryLabel = SystemColors::color(SystemColor::secondaryLabel, dark);
  style.tertiaryLabel = SystemColors::color(SystemColor::tertiaryLabel, dark);
  style.selectedText = SystemColors::color(SystemColor::selectedText, dark);
  style.conflict = ColourwayShades::color(Colourway::conflictYellow, dark);

  const std::vector<QColor> texts = textColours(dark, style.text);
  const QColor& page = style.textBackground;
  for (size_t i = 0; i < style.shades.size(); ++i) {
    const Colourway way = colourwayOf(SegmentType(i));
    // The clear family has no band of its own: it is the page.
    const QColor band = way == Colourway::clear
                            ? ColourwayShades::faintFillColor(way, dark)
                            : legibleBand(ColourwayShades::faintFillColor(way, dark), page, texts);
    const QColor under = way == Colourway::clear ? page : band;
    style.shades[i] = {ColourwayShades::color(way, dark),
                       ColourwayShades::fillColor(way, dark),
                       band,
                       ColourwayShades::selectedFillColor(way, dark),
                       legibleMark(ColourwayShades::strongColor(way, dark), under, page, texts),
                       ColourwayShades::borderColor(way, dark)};
  }
  return style;
}

PaneSyntaxStyler comparePaneSyntaxStyler(const ThemeManager& themes, std::function<bool()> dark) {
  const ThemeManager* manager = &themes;
  return {[manager, dark](platform::ui::TextStorage& storage, const std::vector<TokenAndRange>& tokens,
                          qsizetype offset) { applyTokens(storage, tokens, offset, *manager, dark()); },
          [manager, dark](platform::ui::TextStorage& storage) { applyTheme(storage, *manager, dark()); }};
}

}  // namespace vantry
