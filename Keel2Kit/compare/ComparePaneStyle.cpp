/*
 * Turns segment types, the appearance and the theme into the fonts and colours the compare panes
 * draw with. The colours of each segment type are derived from its colour family, then adjusted
 * against the page and the text colours. Syntax colouring is supplied separately, as a pair of
 * functions that ask for the theme and darkness whenever they run.
 */
#include "Keel2Kit/compare/ComparePaneStyle.h"

#include "Keel2Kit/panes/MergeToolTextView.h"
#include "UtilityKit/LegibleShades.h"
#include "platform/ui/appearance/SystemColors.h"
#include "themes/FontManager.h"
#include "themes/Theme.h"
#include "themes/TokenStyling.h"

namespace vantry {

using platform::ui::SystemColor;
using platform::ui::SystemColors;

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
  // Reached only by a value outside the enumerators, which is then drawn like context.
  return Colourway::clear;
}

PaneStyle comparePaneStyle(bool dark, const Theme* theme) {
  PaneStyle style;
  style.diffFont = FontManager::font();
  style.gutterFont = FontManager::gutterFont();
  style.textBackground = ColourwayShades::textBackgroundColor(dark);
  // Empty both without a theme and for a theme that sets no foreground; either way the system text
  // colour is taken.
  const std::optional<QColor> foreground = theme ? theme->foreground() : std::nullopt;
  style.text = foreground.value_or(SystemColors::color(SystemColor::text, dark));
  style.secondaryLabel = SystemColors::color(SystemColor::secondaryLabel, dark);
  style.tertiaryLabel = SystemColors::color(SystemColor::tertiaryLabel, dark);
  style.selectedText = SystemColors::color(SystemColor::selectedText, dark);
  style.conflict = ColourwayShades::color(Colourway::conflictYellow, dark);

  // Needs the text colour set above, since that is one of the inputs the bands and marks are
  // fitted to.
  const std::vector<QColor> texts = offeredTextColours(dark, style.text);
  const QColor& page = style.textBackground;
  // The array is indexed by the numeric value of the segment type, so its size and the order of
  // the enumerators must stay in step.
  for (size_t i = 0; i < style.shades.size(); ++i) {
    const Colourway way = colourwayOf(SegmentType(i));
    // The clear family has no band of its own: it is the page.
    const QColor band = way == Colourway::clear
                            ? ColourwayShades::faintFillColor(way, dark)
                            : legibleBand(ColourwayShades::faintFillColor(way, dark), page, texts);
    // The surface a word mark lies on: the page itself for context, the adjusted band for the
    // rest. The mark must be fitted to the band as drawn, not to the faint fill it came from.
    const QColor under = way == Colourway::clear ? page : band;
    // Filled by position, so a new or moved field in the shade type needs the same change here.
    style.shades[i] = {ColourwayShades::color(way, dark),
                       ColourwayShades::fillColor(way, dark),
                       band,
                       ColourwayShades::selectedFillColor(way, dark),
                       legibleMark(ColourwayShades::strongColor(way, dark), PaneStyle::kWordMarkOpacity,
                                   {under, page}, under, texts),
                       ColourwayShades::borderColor(way, dark)};
  }
  return style;
}

PaneSyntaxStyler comparePaneSyntaxStyler(const ThemeManager& themes, std::function<bool()> dark) {
  // Both functions copy this pointer and ask the manager on each call, so they hold no theme of
  // their own.
  const ThemeManager* manager = &themes;
  return {[manager, dark](platform::ui::TextStorage& storage, const HighlightReply& reply, qsizetype offset) {
            applyTokens(storage, reply, offset, *manager, dark());
          },
          [manager, dark](platform::ui::TextStorage& storage) { applyTheme(storage, *manager, dark()); }};
}

}  // namespace vantry
