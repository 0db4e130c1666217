#pragma once

#include "Keel2Core/compare/SegmentType.h"

#include <QColor>
#include <QFont>

#include <array>

namespace vantry {

// The shades of one diff colour family that the panes draw with.
struct PaneShades {
  QColor color;
  QColor fillColor;
  QColor faintFillColor;
  QColor selectedFillColor;
  QColor strongColor;
  QColor borderColor;
};

// Fonts and colours of a pane, handed in by its owner from the theme and
// the interface kit's tables for the current appearance; the panes keep no
// table of their own. Shades are indexed by the ordinal of a SegmentType:
// its colour family is the one at the same position.
struct PaneStyle {
  QFont diffFont;
  QFont gutterFont;
  std::array<PaneShades, 6> shades;
  QColor textBackground;
  QColor text;
  QColor secondaryLabel;
  QColor tertiaryLabel;
  QColor selectedText;
  QColor conflict;

  const PaneShades& shadesOf(SegmentType type) const { return shades[size_t(type)]; }

  // Word marks are painted at this opacity over their band; the style's
  // mark colours are chosen for it.
  static constexpr double kWordMarkOpacity = 0.8;
};

}  // namespace vantry
