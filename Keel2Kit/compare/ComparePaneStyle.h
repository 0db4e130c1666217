#pragma once

#include "Keel2Kit/panes/MergeToolTextViewController.h"
#include "Keel2Kit/panes/PaneStyle.h"
#include "UtilityKit/Colourway.h"

#include <functional>

namespace vantry {

class Theme;
class ThemeManager;

// The colour family a segment type is drawn in.
Colourway colourwayOf(SegmentType type);

// The panes' fonts and colours for one appearance, from the diff font, the
// diff colour families and the theme's text colour (the system's without a
// theme). Bands and word marks keep their family's hue but take the
// lightness that lets every text colour of this appearance's themes read
// on them (3:1) and sets a band off the page (1.25:1).
PaneStyle comparePaneStyle(bool dark, const Theme* theme);

// Syntax colours from the themes `themes` chooses, in the darkness `dark`
// answers at each use (the panes' own); `themes` must outlive the panes.
PaneSyntaxStyler comparePaneSyntaxStyler(const ThemeManager& themes, std::function<bool()> dark);

}  // namespace vantry
