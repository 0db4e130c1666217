#pragma once

#include "GitCore/diff/LineOrigin.h"

#include <QColor>

#include <optional>

namespace vantry {

class Theme;

// The shades one band family of the diff is painted in.
struct DiffBandShades {
  QColor faintFill;     // the band behind a run of changed lines
  QColor fill;          // its edge lines
  QColor selectedFill;  // its bar at the left
  QColor strong;        // word marks on it, painted at kWordMarkOpacity
};

// The colours the diff layout manager paints behind the glyphs, for one
// appearance. Bands and word marks keep their family's hue but take the
// lightness that lets every text colour of this appearance's themes read on
// them (3:1) and sets a band off the page.
struct DiffPaintStyle {
  bool dark = false;
  QColor textBackground;  // the page
  DiffBandShades added;
  DiffBandShades removed;
  QColor selection;              // of the focused view
  QColor unemphasizedSelection;  // of any other view, and the current line
  QColor text;                   // numbers of selected changed lines
  QColor secondaryLabel;         // every other number

  // Word marks are painted at this opacity over their band; `strong` is
  // chosen for it.
  static constexpr double kWordMarkOpacity = 0.8;

  // Added lines are green, removed ones red; context has no band.
  const DiffBandShades* shadesOf(LineOrigin origin) const;
};

// The style of an appearance, with `theme` the one the text is coloured in
// (none: the system text colour), for text painted on `page` (none: the
// appearance's text background). Bands are set off the page the view
// really paints, which a system palette may choose.
DiffPaintStyle diffPaintStyle(bool dark, const Theme* theme, std::optional<QColor> page = std::nullopt);

}  // namespace vantry
