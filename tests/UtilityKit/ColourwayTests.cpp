/*
 * Recomputes the shades of a colourway from a source colour, the text background and a mixing
 * fraction, and compares the results with what the shade functions return. The expected side goes
 * through the same blend function as the tests call directly, so a wrong blend could cancel out in
 * the table; the second test therefore pins blend on its own with hand-worked numbers. The last
 * test covers the fixed kit colours, both their values and the fact that repeated calls hand back
 * one object.
 */
#include "UtilityKit/Colourway.h"
#include "UtilityKit/KitColors.h"
#include "platform/ui/appearance/SystemColors.h"

#include <gtest/gtest.h>

namespace {

using namespace vantry;
using platform::ui::SystemColor;
using platform::ui::SystemColors;

// Compares channel by channel because QColor's == also demands the same colour spec and identical
// stored components, which blended colours need not have. The tolerance of 1e-3 is finer than one
// 8-bit step (1/255, about 0.0039), so a shade that is off by a single step still fails.
void expectNear(const QColor& actual, const QColor& expected) {
  EXPECT_NEAR(actual.redF(), expected.redF(), 1e-3);
  EXPECT_NEAR(actual.greenF(), expected.greenF(), 1e-3);
  EXPECT_NEAR(actual.blueF(), expected.blueF(), 1e-3);
  EXPECT_NEAR(actual.alphaF(), expected.alphaF(), 1e-3);
}

TEST(ColourwayTest, ShadesMixTheirSourceTowardsTheTextBackground) {
  using Shade = QColor (*)(Colourway, bool);
  // The fraction is the background's share of the mix: 0 leaves the source untouched and 1 would
  // give the plain background. The shade is a plain function pointer, so one loop can drive all
  // the shade functions, which share one signature.
  struct Case {
    const char* name;
    Shade shade;
    Colourway way;
    bool dark;
    QColor source;
    double fraction;
  };
  // Index 0 holds the light variant and index 1 the dark one. A row's source must come from the
  // same appearance as its dark flag, or the expected mix is built from the wrong colour.
  const QColor green[2] = {SystemColors::color(SystemColor::systemGreen, false),
                           SystemColors::color(SystemColor::systemGreen, true)};
  const QColor purple[2] = {SystemColors::color(SystemColor::systemPurple, false),
                            SystemColors::color(SystemColor::systemPurple, true)};
  const QColor red[2] = {SystemColors::color(SystemColor::systemRed, false),
                         SystemColors::color(SystemColor::systemRed, true)};
  // Taken in one appearance only: the row using orange is dark, and the rows using the accent are
  // light.
  const QColor orange = SystemColors::color(SystemColor::systemOrange, true);
  const QColor accent = SystemColors::color(SystemColor::controlAccent, false);
  // Reading a row: "green fill light" with 0.725 expects 27.5% light green and 72.5% light text
  // background. Rows with a fraction of 0 expect the source colour itself, so they show where a
  // shade is not mixed at all.
  const std::vector<Case> cases = {
      {"green fill light", &ColourwayShades::fillColor, Colourway::green, false, green[0], 0.725},
      {"green fill dark", &ColourwayShades::fillColor, Colourway::green, true, green[1], 0.8},
      {"purple fill dark keeps the light fraction", &ColourwayShades::fillColor, Colourway::purple, true,
       purple[1], 0.725},
      {"red faint dark", &ColourwayShades::faintFillColor, Colourway::red, true, red[1], 0.93125},
      {"purple faint light", &ColourwayShades::faintFillColor, Colourway::purple, false, purple[0], 0.835},
      {"red selected light is the colour", &ColourwayShades::selectedFillColor, Colourway::red, false, red[0],
       0.0},
      {"red selected dark", &ColourwayShades::selectedFillColor, Colourway::red, true, red[1], 0.35},
      {"purple selected light", &ColourwayShades::selectedFillColor, Colourway::purple, false, purple[0],
       0.125},
      {"purple selected dark", &ColourwayShades::selectedFillColor, Colourway::purple, true, purple[1], 0.0},
      {"clear strong is the accent", &ColourwayShades::strongColor, Colourway::clear, false, accent, 0.625},
      {"green strong dark", &ColourwayShades::strongColor, Colourway::green, true, green[1], 0.675},
      {"conflict strong dark turns orange", &ColourwayShades::strongColor, Colourway::conflictYellow, true,
       orange, 0.35},
      {"conflict strong light", &ColourwayShades::strongColor, Colourway::conflictYellow, false,
       KitColors::conflict(false), 0},
      {"purple strong dark", &ColourwayShades::strongColor, Colourway::purple, true, purple[1], 0.15},
      {"green border light is green", &ColourwayShades::borderColor, Colourway::green, false, green[0], 0.0},
      {"green border dark", &ColourwayShades::borderColor, Colourway::green, true, green[1], 0.1},
      {"red border light", &ColourwayShades::borderColor, Colourway::red, false, red[0], 0.2},
      {"clear border light", &ColourwayShades::borderColor, Colourway::clear, false, accent, 0.2},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    // The background follows the row's own dark flag, so both sides of the comparison are in the
    // same appearance.
    const QColor background = ColourwayShades::textBackgroundColor(test.dark);
    expectNear(test.shade(test.way, test.dark),
               ColourwayShades::blend(test.source, background, test.fraction));
  }
  for (bool dark : {false, true}) {
    SCOPED_TRACE(dark);
    // Exact equality here, unlike the table: the selected conflict fill has to be the kit colour
    // itself, not merely a colour within the tolerance.
    EXPECT_EQ(ColourwayShades::selectedFillColor(Colourway::conflictYellow, dark), KitColors::conflict(dark));
    EXPECT_EQ(ColourwayShades::borderColor(Colourway::green, false), green[0]);
  }
}

TEST(ColourwayTest, ClearFillIsTranslucentAndBlendEndsAreExact) {
  for (bool dark : {false, true}) {
    SCOPED_TRACE(dark);
    // The clear colourway has no hue to mix in, so its fill is the text background with reduced
    // alpha: 0.8 in dark and 0.725 in light, the same numbers that the green fill uses as
    // fractions.
    const QColor fill = ColourwayShades::fillColor(Colourway::clear, dark);
    EXPECT_GT(fill.alphaF(), 0.0);
    EXPECT_LT(fill.alphaF(), 1.0);
    EXPECT_NEAR(fill.alphaF(), dark ? 0.8 : 0.725, 1e-3);
    // Rebuilds the fill without its alpha, since expectNear compares alpha too and fromRgbF
    // defaults to opaque. This checks the colour channels against the background separately from
    // the translucency.
    expectNear(QColor::fromRgbF(fill.redF(), fill.greenF(), fill.blueF()),
               ColourwayShades::textBackgroundColor(dark));
    EXPECT_NE(ColourwayShades::textBackgroundColor(false), ColourwayShades::textBackgroundColor(true));
  }
  // The two colours differ in every channel and are not symmetrical, so swapped arguments would
  // show. At 0.5 the channels are plain averages: (10+200)/2 = 105, (20+100)/2 = 60 and (30+0)/2 =
  // 15.
  const QColor a(10, 20, 30), b(200, 100, 0);
  expectNear(ColourwayShades::blend(a, b, 0), a);
  expectNear(ColourwayShades::blend(a, b, 1), b);
  expectNear(ColourwayShades::blend(a, b, 0.5), QColor::fromRgbF(105 / 255.f, 60 / 255.f, 15 / 255.f));
}

TEST(KitColorsTest, FixedColoursAreMadeOnceWithTheirValues) {
  // Compares addresses, not values: the accessors must return a reference to one lasting object.
  // Returning by value would not even compile here, as a temporary has no address to take.
  EXPECT_EQ(&KitColors::commitA(), &KitColors::commitA());
  EXPECT_EQ(&KitColors::conflict(true), &KitColors::conflict(true));
  EXPECT_EQ(KitColors::added(), QColor(85, 171, 98));
  EXPECT_EQ(KitColors::modified(), QColor(183, 106, 222));
  EXPECT_NEAR(KitColors::commitB().blueF(), 0.9045, 1e-4);
  // QColor::lightness() runs from 0 to 255, so this bound only asks for a clearly dark colour and
  // leaves its exact value free.
  EXPECT_LT(KitColors::darkTextBackground().lightness(), 60);
}

}  // namespace
