#pragma once

#include <QColor>

#include <vector>

namespace vantry {

// WCAG 2 relative luminance of an sRGB colour, 0 for black to 1 for white;
// alpha is ignored.
double relativeLuminance(const QColor& colour);
// (lighter + 0.05) / (darker + 0.05): 1 for two equally light colours, 21 for
// black against white.
double contrastRatio(const QColor& a, const QColor& b);
// `top` painted with `opacity` over the opaque `below`, mixed channel by
// channel in sRGB as the painter mixes.
QColor paintedOver(const QColor& top, double opacity, const QColor& below);

// A shade painted with `opacity` over `below` reaches a contrast of `ratio`
// with `against`.
struct ContrastFloor {
  QColor below;
  double opacity = 1;
  QColor against;
  double ratio = 1;
};

// `shade` with its HSL lightness moved as little as it takes to meet every
// floor, its hue, saturation and alpha kept. The floors come in order of
// weight: when no lightness meets them all, the last are given up first;
// when none can be met, `shade` comes back unchanged.
QColor withLightnessMeeting(const QColor& shade, const std::vector<ContrastFloor>& floors);

}  // namespace vantry
