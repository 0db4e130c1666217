#include "UtilityKit/ContrastFloor.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>
#include <optional>

namespace vantry {

namespace {

double linear(double channel) {
  return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

QColor atLightness(const QColor& shade, double lightness) {
  const QColor hsl = shade.toHsl();
  return QColor::fromHslF(hsl.hslHueF(), hsl.hslSaturationF(), float(lightness), hsl.alphaF()).toRgb();
}

// With hue and saturation held, every channel rises with HSL lightness, so
// the luminance of the painted shade does too, and a floor rules out one
// open span of lightness: too light to stay darker than `against` by the
// ratio, too dark to stay lighter by it.
struct Excluded {
  double low;   // the lightest shade that is dark enough, -inf when none is
  double high;  // the darkest shade that is light enough, +inf when none is

  bool allows(double lightness) const { return lightness <= low || lightness >= high; }
};

Excluded excludedBy(const QColor& shade, const ContrastFloor& floor) {
  constexpr double kInfinity = std::numeric_limits<double>::infinity();
  constexpr int kSteps = 24;  // halvings of [0, 1]: below one 16-bit channel step
  const auto luminance = [&](double lightness) {
    return relativeLuminance(paintedOver(atLightness(shade, lightness), floor.opacity, floor.below));
  };
  const double against = relativeLuminance(floor.against) + 0.05;
  const double darkest = against / floor.ratio - 0.05;
  const double lightest = against * floor.ratio - 0.05;

  Excluded span{};
  if (luminance(0) > darkest) {
    span.low = -kInfinity;
  } else if (luminance(1) <= darkest) {
    return {1, 1};
  } else {
    double good = 0, bad = 1;
    for (int i = 0; i < kSteps; ++i) {
      const double middle = (good + bad) / 2;
      (luminance(middle) <= darkest ? good : bad) = middle;
    }
    span.low = good;
  }
  if (luminance(1) < lightest) {
    span.high = kInfinity;
  } else if (luminance(0) >= lightest) {
    return {0, 0};
  } else {
    double bad = 0, good = 1;
    for (int i = 0; i < kSteps; ++i) {
      const double middle = (good + bad) / 2;
      (luminance(middle) >= lightest ? good : bad) = middle;
    }
    span.high = good;
  }
  return span;
}

}  // namespace

double relativeLuminance(const QColor& colour) {
  const QColor rgb = colour.toRgb();
  return 0.2126 * linear(rgb.redF()) + 0.7152 * linear(rgb.greenF()) + 0.0722 * linear(rgb.blueF());
}

double contrastRatio(const QColor& a, const QColor& b) {
  const double x = relativeLuminance(a) + 0.05;
  const double y = relativeLuminance(b) + 0.05;
  return std::max(x, y) / std::min(x, y);
}

QColor paintedOver(const QColor& top, double opacity, const QColor& below) {
  const QColor a = top.toRgb();
  const QColor b = below.toRgb();
  const double share = std::clamp(opacity * a.alphaF(), 0.0, 1.0);
  const auto mix = [share](double x, double y) { return float(x * share + y * (1 - share)); };
  return QColor::fromRgbF(mix(a.redF(), b.redF()), mix(a.greenF(), b.greenF()), mix(a.blueF(), b.blueF()));
}

namespace {

QColor lightnessMeeting(const QColor& shade, const std::vector<ContrastFloor>& floors) {
  const double start = shade.toHsl().lightnessF();
  std::vector<Excluded> spans;
  spans.reserve(floors.size());
  for (const ContrastFloor& floor : floors) spans.push_back(excludedBy(shade, floor));

  // What meets every floor is a union of closed spans whose ends are ends of
  // the excluded spans, so the nearest lightness is the start or one of them.
  std::vector<double> candidates{start};
  for (const Excluded& span : spans) {
    for (double end : {span.low, span.high}) {
      if (end >= 0 && end <= 1) candidates.push_back(end);
    }
  }
  for (size_t kept = spans.size(); kept > 0; --kept) {
    std::optional<double> best;
    for (double lightness : candidates) {
      const bool meets = std::all_of(spans.begin(), spans.begin() + std::ptrdiff_t(kept),
                                     [lightness](const Excluded& span) { return span.allows(lightness); });
      if (meets && (!best || std::abs(lightness - start) < std::abs(*best - start))) best = lightness;
    }
    if (best) return *best == start ? shade : atLightness(shade, *best);
  }
  return shade;
}

bool sameFloors(const std::vector<ContrastFloor>& a, const std::vector<ContrastFloor>& b) {
  return std::equal(
      a.begin(), a.end(), b.begin(), b.end(), [](const ContrastFloor& x, const ContrastFloor& y) {
        return x.below == y.below && x.opacity == y.opacity && x.against == y.against && x.ratio == y.ratio;
      });
}

}  // namespace

QColor withLightnessMeeting(const QColor& shade, const std::vector<ContrastFloor>& floors) {
  // Every pane of every window asks for the same few shades in each
  // appearance, and each answer costs a search over the floors.
  struct Answer {
    QColor shade;
    std::vector<ContrastFloor> floors;
    QColor met;
  };
  static std::mutex mutex;
  static std::vector<Answer> answers;
  constexpr std::size_t kKept = 128;
  {
    const std::lock_guard lock(mutex);
    for (const Answer& answer : answers)
      if (answer.shade == shade && sameFloors(answer.floors, floors)) return answer.met;
  }
  const QColor met = lightnessMeeting(shade, floors);
  const std::lock_guard lock(mutex);
  if (answers.size() >= kKept) answers.erase(answers.begin());
  answers.push_back({shade, floors, met});
  return met;
}

}  // namespace vantry
