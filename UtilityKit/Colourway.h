#pragma once

#include <QColor>

namespace vantry {

// The colour family of a changed line, segment or conflict.
enum class Colourway { clear, green, red, conflictYellow, purple, unmatchedOrange };

// The shades of a family. Each is worked out at the call, for the appearance
// given (by default the current one), as a source colour mixed towards the
// text background: source * (1 - f) + background * f, with premultiplied
// alpha (opaque colours mix plainly; the clear colour only adds transparency).
// Nothing is cached, so a switch of appearance shows in the next call.
class ColourwayShades {
 public:
  static bool currentlyDark();

  static QColor color(Colourway way, bool dark = currentlyDark());
  static QColor fillColor(Colourway way, bool dark = currentlyDark());
  static QColor faintFillColor(Colourway way, bool dark = currentlyDark());
  static QColor selectedFillColor(Colourway way, bool dark = currentlyDark());
  static QColor strongColor(Colourway way, bool dark = currentlyDark());
  static QColor borderColor(Colourway way, bool dark = currentlyDark());
  static QColor textBackgroundColor(bool dark = currentlyDark());

  // `fraction` 0 gives `source`, 1 gives `target`.
  static QColor blend(const QColor& source, const QColor& target, double fraction);
};

}  // namespace vantry
