/*
 * Checks when a strip between panes is pulled to its equal-pane position and when it is left
 * alone.
 */
#include "Keel2Kit/compare/DividerSnapping.h"

#include <gtest/gtest.h>

#include <vector>

using namespace vantry::dividerSnapping;

// Three panes share 1,000 - 2 * 40 = 920 pixels, about 306.67 each; the strips are expected at 307
// and 2 * 307 + 40 = 654.
TEST(DividerSnapping, StripsSnapToEqualPanesFromTwentyPixels) {
  struct Case {
    const char* name;
    int handle, proposed, panes, width, strip;
    int expected;
  };
  // Two panes in 1,000 pixels with 40-pixel strips are 480 wide each.
  const std::vector<Case> cases = {
      {"within reach", 0, 495, 2, 1000, 40, 480},
      {"exactly twenty away", 0, 500, 2, 1000, 40, 480},
      {"just out of reach", 0, 501, 2, 1000, 40, 501},
      {"from the left", 0, 461, 2, 1000, 40, 480},
      {"second strip of three panes", 1, 640, 3, 1000, 40, 654},
      {"first strip of three panes", 0, 300, 3, 1000, 40, 307},
      {"a strip that does not exist", 1, 600, 2, 1000, 40, 600},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(snappedHandlePosition(c.handle, c.proposed, c.panes, c.width, c.strip), c.expected);
  }
}

TEST(DividerSnapping, TheTwoPaneStripReturnsToTheCentreOnlyFromNearby) {
  // The reach is wider here than the twenty above: 450 is 30 away and still returns. With the last
  // argument true, even 380 away does.
  EXPECT_EQ(centredTwoPaneHandle(1000, 40, 450, false), 480);
  EXPECT_EQ(centredTwoPaneHandle(1000, 40, 440, false), std::nullopt) << "moved 40 away: left alone";
  EXPECT_EQ(centredTwoPaneHandle(1000, 40, 100, true), 480);
}
