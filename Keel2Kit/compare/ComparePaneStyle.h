#pragma once

#include "Keel2Kit/panes/MergeToolTextViewController.h"
#include "Keel2Kit/panes/PaneStyle.h"
#include "UtilityKit/Colourway.h"

namespace vantry {

class Theme;
class ThemeManager;

// The colour family a segment type is drawn in.
Colourway colourwayOf(SegmentType type);

// The panes' fonts and colours for one appearance, from the diff font, the
// diff colour families and the theme's text colour (the system's without a
// theme).
PaneStyle comparePaneStyle(bool dark, const Theme* theme);

// Syntax colours from the themes `themes` chooses; it must outlive the panes.
PaneSyntaxStyler comparePaneSyntaxStyler(const ThemeManager& themes);

}  // namespace vantry
