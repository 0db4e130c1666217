/*
 * Checks the arithmetic that keeps a following pane level with the pane that drives the scrolling,
 * using plain numbers and no widgets. The functions build on each other: ratio tells how far the
 * driver has scrolled, fraction where a point lies within a segment, and followY mixes lining up
 * that segment with scrolling by the ratio alone. blendExponent sets how quickly the mix moves
 * from one to the other. The last test joins them as a chain and expects the driver's own position
 * back.
 */
#include "Keel2Kit/model/ScrollAnchoring.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

using namespace vantry;
using namespace vantry::scrollAnchoring;

TEST(ScrollAnchoring, RatioTable) {
  struct Case {
    std::string name;
    // The numbers are scroll position, visible height, top inset, bottom inset and text height.
    // With a bottom inset of 100 the scrollable length is 2000 - 500 + 100 = 1600, and 1500 / 1600
    // gives 0.9375. Short text has a negative length: 10 / (100 - 500) gives -0.025.
    PaneMetrics pane;
    double expected;
  };
  const std::vector<Case> cases = {
      {"top", {0, 500, 0, 0, 2000}, 0},
      {"bottom", {1500, 500, 0, 0, 2000}, 1},
      {"middle with insets", {740, 500, 10, 0, 2000}, 0.5},
      {"bottom inset lengthens the scroll", {1500, 500, 0, 100, 2000}, 0.9375},
      {"overscrolled past the end", {1800, 500, 0, 0, 2000}, 1},
      {"rubber band above the top", {-40, 500, 0, 0, 2000}, 0},
      {"short text not scrolled", {0, 500, 0, 0, 100}, 0},
      {"short text scrolled keeps its negative ratio", {10, 500, 0, 0, 100}, -0.025},
      {"zero heights", {0, 0, 0, 0, 0}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_DOUBLE_EQ(ratio(c.pane), c.expected);
  }
}

TEST(ScrollAnchoring, FractionAndCharacterIndex) {
  // (150 - 100) / 200 is 0.25; positions outside the rectangle are held to 0 and 1, and without a
  // rectangle the middle is taken.
  EXPECT_DOUBLE_EQ(fraction(150, QRectF(0, 100, 10, 200)), 0.25);
  EXPECT_DOUBLE_EQ(fraction(50, QRectF(0, 100, 10, 200)), 0);
  EXPECT_DOUBLE_EQ(fraction(900, QRectF(0, 100, 10, 200)), 1);
  EXPECT_DOUBLE_EQ(fraction(100, QRectF(0, 100, 10, 0)), 0) << "a zero-height rectangle gives no NaN";
  EXPECT_DOUBLE_EQ(fraction(100, std::nullopt), 0.5);

  // The upper limit is the length less two, 48 for 50 characters. For lengths 0 and 1 that limit
  // is negative, so the lower limit of 0 has to win.
  EXPECT_EQ(anchorCharacterIndex(100, 50), 48) << "a centre below the last line anchors before the final LF";
  EXPECT_EQ(anchorCharacterIndex(3, 50), 3);
  EXPECT_EQ(anchorCharacterIndex(-1, 50), 0);
  EXPECT_EQ(anchorCharacterIndex(5, 1), 0);
  EXPECT_EQ(anchorCharacterIndex(0, 0), 0);

  // The exponent is the height difference per thousand of the follower's height, at least 2: 10 /
  // 1000 * 1000 is 10. With both zero the quotient is not a number, and the minimum must still
  // come out.
  EXPECT_DOUBLE_EQ(blendExponent(0, 1000), 2.0);
  EXPECT_DOUBLE_EQ(blendExponent(10, 1000), 10.0);
  EXPECT_TRUE(std::isinf(blendExponent(5, 0)))
      << "a zero-height follower makes the exponent infinite, not NaN";
  EXPECT_DOUBLE_EQ(blendExponent(0, 0), 2.0);
}

TEST(ScrollAnchoring, FollowTable) {
  // A follower 3000 tall showing 500, no insets: half = 250, and ratio r
  // alone scrolls it to 2500 r, its centre at 2500 r + 250.
  const PaneMetrics follower{0, 500, 0, 0, 3000};
  // A fraction of 0.5 lies at 1000 + 200 = 1200 in the follower's text and 0.25 at 1100; half the
  // visible height is then taken off to centre it.
  const QRectF segment(0, 1000, 100, 400);
  struct Case {
    std::string name;
    PaneMetrics pane;
    std::optional<QRectF> rect;
    double fraction;
    double ratio;
    double heightDifference;
    // No value means that the pane must not be scrolled at all.
    std::optional<double> expected;
  };
  const std::vector<Case> cases = {
      {"driver at the top: ratio alone, to the top", follower, segment, 0.5, 0, 0, 0.0},
      {"driver at the bottom: ratio alone, to the end", follower, segment, 0.5, 1, 0, 2500.0},
      {"driver at the middle: the same point of the same segment centred", follower, segment, 0.25, 0.5, 0,
       1100.0 - 250},
      {"no rectangle: ratio alone", follower, std::nullopt, 0.25, 0.5, 0, 1500.0 - 250},
      // w = (2 * 0.25)^2 = 0.25; target 1200, linear 875.
      {"equal panes blend with exponent 2", follower, segment, 0.5, 0.25, 0, 0.75 * 1200 + 0.25 * 875 - 250},
      // k = 30 / 3000 * 1000 = 10: w = 0.5^10, nearly pure alignment.
      {"a larger height difference keeps alignment longer", follower, segment, 0.5, 0.25, 30,
       (1 - std::pow(0.5, 10)) * 1200 + std::pow(0.5, 10) * 875 - 250},
      {"top inset", {0, 500, 20, 0, 3000}, segment, 0.5, 0.5, 0, 1200.0 - 250 - 20},
      {"short text, not scrolled", {0, 500, 0, 0, 100}, QRectF(0, 0, 100, 100), 0.5, 0, 0, 0.0},
      {"not-a-number leaves the pane alone", follower, segment, std::nan(""), 0.5, 0, std::nullopt},
      {"infinite position leaves the pane alone", follower, segment, std::numeric_limits<double>::infinity(),
       0.5, 0, std::nullopt},
      {"subnormal position leaves the pane alone",
       {0, 0, 0, 0, 0},
       QRectF(0, std::numeric_limits<double>::denorm_min(), 0, 0),
       0,
       0.5,
       0,
       std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<double> y = followY(c.pane, c.rect, c.fraction, c.ratio, c.heightDifference);
    // This stops the test on a mismatch, so the expected value is read below only when there is
    // one.
    ASSERT_EQ(y.has_value(), c.expected.has_value());
    if (y) {
      EXPECT_NEAR(*y, *c.expected, 1e-9);
    }
  }
}

// A follower whose text is the driver's, scrolled anywhere: the segment
// target and the ratio agree, so the blend keeps it exactly where the
// driver is and its rows stay level with the driver's.
TEST(ScrollAnchoring, AFollowerLikeTheDriverLandsWhereTheDriverIs) {
  struct Pane {
    const char* name;
    double visibleHeight;
    double topInset;
    double bottomInset;
    double textHeight;
  };
  const std::vector<Pane> panes = {
      {"plain", 500, 0, 0, 3000}, {"tall", 731, 0, 0, 17000}, {"insets", 500, 20, 40, 3000}};
  // The driver's text: segments of 90 px, so that the centre falls at
  // every point of a segment along the scroll.
  const auto segmentAt = [](double y) { return QRectF(0, std::floor(y / 90) * 90, 100, 90); };
  for (const Pane& p : panes) {
    SCOPED_TRACE(p.name);
    // For "insets" this is 3000 - 500 + 40 = 2540, so the loop runs from -20 to about 2520, the
    // range over which the ratio goes from 0 to 1.
    const double scrollable = p.textHeight - p.visibleHeight + p.bottomInset;
    for (double top = -p.topInset; top <= scrollable - p.topInset; top += scrollable / 97) {
      SCOPED_TRACE(top);
      const PaneMetrics driver{top, p.visibleHeight, p.topInset, p.bottomInset, p.textHeight};
      // The bottom inset shortens the part whose centre counts: for "insets" the centre is top +
      // 20 + 230.
      const double centre = top + p.topInset + (p.visibleHeight - p.bottomInset) / 2;
      const QRectF rect = segmentAt(centre);
      const double r = ratio(driver);
      // The driver's own metrics serve as the follower's, and a height difference of 0 gives the
      // exponent 2.
      const std::optional<double> y = followY(driver, rect, fraction(centre, rect), r, 0);
      ASSERT_TRUE(y.has_value());
      EXPECT_NEAR(*y, top, 1e-6);
    }
  }
}
