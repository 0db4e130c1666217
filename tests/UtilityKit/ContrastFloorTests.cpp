/*
 * Checks the contrast arithmetic on known pairs, then tests the lightness search built on it
 * against a brute-force scan. The generated cases try a grid of lightnesses through the helpers
 * below and use the best one found as the bound for what withLightnessMeeting returns. The order
 * of the floors matters throughout: earlier ones take precedence, so success is measured as the
 * longest run met from the front.
 */
#include "UtilityKit/ContrastFloor.h"

#include <gtest/gtest.h>

#include <random>

namespace {

using namespace vantry;

TEST(ContrastFloorTest, RatiosFollowTheWcagFormula) {
  struct Case {
    const char* name;
    QColor a, b;
    double ratio;
  };
  // The ratio is (lighter + 0.05) / (darker + 0.05) on relative luminance. Black on white gives
  // 1.05 / 0.05 = 21, and pure green, with luminance 0.7152, gives 0.7652 / 0.05, about 15.3.
  const std::vector<Case> cases = {
      {"black on white", Qt::black, Qt::white, 21},
      {"the same colour", QColor(120, 30, 200), QColor(120, 30, 200), 1},
      {"order does not matter", Qt::white, QColor(118, 118, 118), 4.54},
      {"mid grey", QColor(118, 118, 118), Qt::white, 4.54},
      {"pure green is light", QColor(0, 255, 0), Qt::black, 15.3},
      {"alpha is ignored", QColor(0, 0, 0, 10), Qt::white, 21},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    EXPECT_NEAR(contrastRatio(test.a, test.b), test.ratio, 0.01);
  }
  const QColor painted = paintedOver(QColor(255, 0, 0), 0.8, QColor(0, 0, 255));
  EXPECT_NEAR(painted.redF(), 0.8, 1e-4);
  EXPECT_NEAR(painted.blueF(), 0.2, 1e-4);
  // The colour's own alpha counts along with the opacity argument: at alpha 0 nothing is painted
  // and the colour below comes back exactly.
  EXPECT_EQ(paintedOver(QColor(255, 0, 0, 0), 0.8, QColor(0, 0, 255)), QColor(0, 0, 255));
}

// Whether `colour` meets the first `count` floors.
bool meets(const QColor& colour, const std::vector<ContrastFloor>& floors, size_t count, double slack) {
  // The colour is first painted over what lies below at the floor's opacity, and only that visible
  // result is measured. Slack lowers each required ratio; count must not exceed the number of
  // floors.
  for (size_t i = 0; i < count; ++i) {
    const ContrastFloor& floor = floors[i];
    if (contrastRatio(paintedOver(colour, floor.opacity, floor.below), floor.against) < floor.ratio - slack)
      return false;
  }
  return true;
}

double hueDistance(double a, double b) {
  const double d = std::abs(a - b);
  return std::min(d, 1 - d);
}

QColor atLightness(const QColor& shade, double lightness) {
  const QColor hsl = shade.toHsl();
  return QColor::fromHslF(hsl.hslHueF(), hsl.hslSaturationF(), float(lightness), hsl.alphaF());
}

// Over generated shades and floors: the hue and saturation stay, the floors
// met are the most a lightness can meet in their order, and no lightness
// nearer the shade's meets them too.
TEST(ContrastFloorTest, OnlyTheLightnessMovesAndOnlyAsFarAsItMust) {
  // A fixed seed keeps the generated cases the same from run to run, so a failing round can be
  // reproduced by its traced number.
  std::mt19937 random(20261227);
  std::uniform_int_distribution<int> channel(0, 255);
  std::uniform_real_distribution<double> ratio(1.05, 5.0);
  const auto anyColour = [&] { return QColor(channel(random), channel(random), channel(random)); };
  constexpr int kGrid = 2000;
  for (int round = 0; round < 300; ++round) {
    SCOPED_TRACE(round);
    const QColor shade = anyColour();
    std::vector<ContrastFloor> floors;
    // Cycles through one to four floors; those at odd positions are painted at 0.8 so that the
    // colour below affects the outcome.
    const int count = 1 + round % 4;
    for (int i = 0; i < count; ++i)
      floors.push_back({anyColour(), i % 2 ? 0.8 : 1.0, anyColour(), ratio(random)});

    const QColor result = withLightnessMeeting(shade, floors);
    const QColor was = shade.toHsl();
    const QColor now = result.toHsl();
    // Near grey, black or white, hue and saturation are ill-defined or swing widely with tiny
    // channel rounding, so they are compared only away from those ends.
    if (was.hslSaturationF() > 0.05 && now.lightnessF() > 0.02 && now.lightnessF() < 0.98) {
      EXPECT_LE(hueDistance(now.hslHueF(), was.hslHueF()), 2.0 / 360);
      EXPECT_NEAR(now.hslSaturationF(), was.hslSaturationF(), 0.01);
    }

    // The most floors, from the first, that some lightness of the grid meets.
    size_t reachable = 0;
    std::optional<double> nearest;
    // Tries the longest run first and stops after the first length that any lightness meets. The
    // inner loop still finishes the grid for that length, which is what makes nearest the true
    // minimum over it.
    for (size_t k = floors.size(); k > 0 && !reachable; --k) {
      for (int step = 0; step <= kGrid; ++step) {
        const double lightness = double(step) / kGrid;
        if (!meets(atLightness(shade, lightness), floors, k, 0)) continue;
        reachable = k;
        const double distance = std::abs(lightness - was.lightnessF());
        if (!nearest || distance < *nearest) nearest = distance;
      }
    }
    // Not even the first floor can be met, so the shade must come back unchanged.
    if (!reachable) {
      EXPECT_EQ(result, shade);
      continue;
    }
    EXPECT_TRUE(meets(result, floors, reachable, 1e-3));
    // An upper bound only: the result may lie closer than the grid's best, as the true boundary
    // can fall between two steps. One step of 1/2000 is allowed on top.
    EXPECT_LE(std::abs(now.lightnessF() - was.lightnessF()), *nearest + 1.0 / kGrid);
  }
}

TEST(ContrastFloorTest, AShadeThatMeetsItsFloorsStaysAsItIs) {
  const QColor shade(200, 230, 210);
  // Exact equality shows that no rounding crept in through an HSL round trip. This light shade has
  // a ratio of about 15.7 against black, well over 4.5; an empty list asks for nothing.
  EXPECT_EQ(withLightnessMeeting(shade, {{Qt::white, 1, Qt::black, 4.5}}), shade);
  EXPECT_EQ(withLightnessMeeting(shade, {}), shade);
}

}  // namespace
