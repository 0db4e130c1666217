/*
 * Holds each colour in a function-local static, built on the first call and valid until the
 * program exits, so callers may keep the references.
 */
#include "UtilityKit/KitColors.h"

#include "platform/ui/appearance/Appearance.h"

namespace vantry {

namespace {
// Takes fractions from 0 to 1 and makes the colour opaque.
QColor srgb(double red, double green, double blue) {
  return QColor::fromRgbF(float(red), float(green), float(blue), 1.0f);
}
}  // namespace

const QColor& KitColors::commitA() {
  static const QColor colour = srgb(0.8728, 0.2819, 0.3492);
  return colour;
}

const QColor& KitColors::commitB() {
  static const QColor colour = srgb(0.2844, 0.5647, 0.9045);
  return colour;
}

const QColor& KitColors::added() {
  // The divisor is a double because 85 / 255 in integers would give 0.
  static const QColor colour = srgb(85 / 255.0, 171 / 255.0, 98 / 255.0);
  return colour;
}

const QColor& KitColors::modified() {
  static const QColor colour = srgb(183 / 255.0, 106 / 255.0, 222 / 255.0);
  return colour;
}

const QColor& KitColors::darkTextBackground() {
  static const QColor colour = srgb(0.1608, 0.1647, 0.1898);
  return colour;
}

const QColor& KitColors::conflict(bool dark) {
  // A warm yellow that stays readable under dark text in light mode and
  // does not glare on a dark background.
  static const QColor light = QColor(247, 196, 45);
  static const QColor darkColour = QColor(214, 164, 36);
  return dark ? darkColour : light;
}

// Reads the appearance on each call, so a reference kept across a switch still names the earlier
// appearance's colour.
const QColor& KitColors::conflict() { return conflict(platform::ui::Appearance::shared().isDark()); }

}  // namespace vantry
