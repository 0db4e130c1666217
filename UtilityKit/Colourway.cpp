/*
 * Derives the shades of a colour family by mixing a source colour with the text background. A
 * shade method takes its source from `color`, or in some cases straight from the system colours,
 * picks a fraction by family and appearance, and passes both through `towardsBackground` to
 * `blend`. The larger the fraction, the closer the shade is to the background. The same `dark`
 * flag has to reach both the source and the background lookup, or colours of two appearances would
 * be mixed.
 */
#include "UtilityKit/Colourway.h"

#include "UtilityKit/KitColors.h"
#include "platform/ui/appearance/Appearance.h"
#include "platform/ui/appearance/SystemColors.h"

namespace vantry {

namespace {

using platform::ui::SystemColor;
using platform::ui::SystemColors;

QColor towardsBackground(const QColor& source, double fraction, bool dark) {
  return ColourwayShades::blend(source, ColourwayShades::textBackgroundColor(dark), fraction);
}

// The light value comes first, although the flag is true for dark: `byAppearance(dark, 0.725,
// 0.8)` gives 0.8 when `dark` is set.
double byAppearance(bool dark, double light, double darkFraction) { return dark ? darkFraction : light; }

}  // namespace

bool ColourwayShades::currentlyDark() { return platform::ui::Appearance::shared().isDark(); }

QColor ColourwayShades::blend(const QColor& source, const QColor& target, double fraction) {
  // Mixed with premultiplied alpha, so that mixing with the clear colour
  // makes a colour translucent instead of darker.
  const QColor a = source.toRgb();
  const QColor b = target.toRgb();
  const double alpha = a.alphaF() * (1 - fraction) + b.alphaF() * fraction;
  // Two fully transparent inputs give zero here, and `mix` divides by `alpha`.
  if (alpha <= 0) return QColor::fromRgbF(0, 0, 0, 0);
  auto mix = [&](float x, float y) {
    // Dividing by `alpha` undoes the premultiplication: opaque red mixed half way to the clear
    // colour has red 0.5 / 0.5 = 1 and alpha 0.5.
    return float((x * a.alphaF() * (1 - fraction) + y * b.alphaF() * fraction) / alpha);
  };
  return QColor::fromRgbF(mix(a.redF(), b.redF()), mix(a.greenF(), b.greenF()), mix(a.blueF(), b.blueF()),
                          float(alpha));
}

QColor ColourwayShades::textBackgroundColor(bool dark) {
  return SystemColors::color(SystemColor::textBackground, dark);
}

QColor ColourwayShades::color(Colourway way, bool dark) {
  switch (way) {
    case Colourway::clear:
      return SystemColors::color(SystemColor::clear, dark);
    case Colourway::green:
      return SystemColors::color(SystemColor::systemGreen, dark);
    case Colourway::red:
      return SystemColors::color(SystemColor::systemRed, dark);
    case Colourway::conflictYellow:
      return KitColors::conflict(dark);
    case Colourway::purple:
      return SystemColors::color(SystemColor::systemPurple, dark);
    case Colourway::unmatchedOrange:
      return SystemColors::color(SystemColor::systemOrange, dark);
  }
  // Reached only by a value outside the enumerators, since the switch returns for each of them.
  return SystemColors::color(SystemColor::clear, dark);
}

QColor ColourwayShades::fillColor(Colourway way, bool dark) {
  const double fraction = way == Colourway::purple ? 0.725 : byAppearance(dark, 0.725, 0.8);
  return towardsBackground(color(way, dark), fraction, dark);
}

QColor ColourwayShades::faintFillColor(Colourway way, bool dark) {
  // Each fraction is above its counterpart in `fillColor`: green in light keeps 12.5% of its
  // source here, against 27.5% there.
  const double fraction =
      way == Colourway::purple ? byAppearance(dark, 0.835, 0.9175) : byAppearance(dark, 0.875, 0.93125);
  return towardsBackground(color(way, dark), fraction, dark);
}

QColor ColourwayShades::selectedFillColor(Colourway way, bool dark) {
  if (way == Colourway::conflictYellow) return color(way, dark);
  // A fraction of 0.0 leaves the source unmixed, which happens for purple in dark and for the
  // other families in light.
  const double fraction =
      way == Colourway::purple ? byAppearance(dark, 0.125, 0.0) : byAppearance(dark, 0.0, 0.35);
  return towardsBackground(color(way, dark), fraction, dark);
}

QColor ColourwayShades::strongColor(Colourway way, bool dark) {
  switch (way) {
    case Colourway::clear:
      // The clear colour has no hue to strengthen, so the accent colour stands in, as in
      // `borderColor`.
      return towardsBackground(SystemColors::color(SystemColor::controlAccent, dark), 0.625, dark);
    case Colourway::green:
      return towardsBackground(color(way, dark), byAppearance(dark, 0.575, 0.675), dark);
    case Colourway::conflictYellow:
      if (!dark) return color(way, dark);
      return towardsBackground(SystemColors::color(SystemColor::systemOrange, dark), 0.35, dark);
    case Colourway::purple:
      return towardsBackground(color(way, dark), byAppearance(dark, 0.45, 0.15), dark);
    case Colourway::red:
    case Colourway::unmatchedOrange:
      return towardsBackground(color(way, dark), 0.625, dark);
  }
  return color(way, dark);
}

QColor ColourwayShades::borderColor(Colourway way, bool dark) {
  const QColor source =
      way == Colourway::clear ? SystemColors::color(SystemColor::controlAccent, dark) : color(way, dark);
  // Dark is tested first, so green is unmixed only in light and gets 0.1 in dark like the rest.
  const double fraction = dark ? 0.1 : (way == Colourway::green ? 0.0 : 0.2);
  return towardsBackground(source, fraction, dark);
}

}  // namespace vantry
