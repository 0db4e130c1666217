/*
 * Checks which stretches of three merge texts count as unchanged in all of them, and how one
 * side's raw delta lines turn into text ranges. Most cases build real merge data from three
 * strings, run commonContextRanges and compare its left, middle and right ranges as short strings.
 * Two tests change or hand-build the deltas instead, to reach states that plain texts do not give.
 * The last test feeds sideContextRanges directly with line types and numbers.
 */
#include "CompareTestSupport.h"
#include "MergeTestSupport.h"

#include "Keel2Core/merge/CommonContextRanges.h"

#include <gtest/gtest.h>

namespace vantry {
namespace {

using LineType = RawDeltaLine::LineType;
using platform::TextRange;

QString u(const char* text) { return QString::fromUtf8(text); }

// "location+length" per range, separated by spaces.
QString describe(const std::vector<TextRange>& ranges) {
  QStringList parts;
  for (const TextRange& range : ranges)
    parts << QStringLiteral("%1+%2").arg(range.location).arg(range.length);
  return parts.join(u' ');
}

// A failed build is recorded as a test failure and empty data is returned, so the caller goes on
// without dereferencing an empty optional.
MergeToolData mergeInput(const char* left, const char* middle, const char* right) {
  std::optional<MergeToolData> data = test::mergeInput(u(left), u(middle), u(right));
  EXPECT_TRUE(data);
  return data.value_or(MergeToolData());
}

TEST(CommonContextRanges, Cases) {
  using Case = test::ThreeTextsExpectedCase;
  const std::vector<Case> cases{
      {"one changed line between two common stretches", "a\nb\nLLL\nc\nd\n", "a\nb\nM\nc\nd\n",
       "a\nb\nR\nc\nd\n", "0+4 8+4", "0+4 6+4", "0+4 6+4"},
      {"three equal texts are one stretch", "a\nb\n", "a\nb\n", "a\nb\n", "0+4", "0+4", "0+4"},
      {"no line in common", "x\n", "y\n", "z\n", "", "", ""},
      {"the two deltas overlap in part", "a\nb\nc\nd\nX\n", "a\nb\nc\nd\ne\n", "Y\nb\nc\nd\ne\n", "2+6",
       "2+6", "2+6"},
      {"a side's last stretch without a line end stays inside its text", "a\nX\nc", "a\nM\nc", "a\nY\nc",
       "0+2 4+1", "0+2 4+2", "0+2 4+1"},
      {"the last stretch runs to the end of its text", "a\nX\nc\nd\n", "a\nM\nc\nd\n", "a\nY\nc\nd\n",
       "0+2 4+4", "0+2 4+4", "0+2 4+4"},
      {"a last line whose line end only the middle has is no context", "a\nX\nc\nd", "a\nM\nc\nd\n",
       "a\nY\nc\nd\n", "0+2 4+2", "0+2 4+2", "0+2 4+2"},
      {"a line only the middle has: the sides' stretches touch", "a\nc\n", "a\nb\nc\n", "a\nc\n", "0+2 2+2",
       "0+2 4+2", "0+2 2+2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ContextRangeTriple ranges = commonContextRanges(mergeInput(c.left, c.middle, c.right));
    EXPECT_EQ(describe(ranges.left), u(c.expectedLeft));
    EXPECT_EQ(describe(ranges.middle), u(c.expectedMiddle));
    EXPECT_EQ(describe(ranges.right), u(c.expectedRight));
  }
}

TEST(CommonContextRanges, AnAbsentDeltaGivesNothing) {
  for (const bool dropLeft : {true, false}) {
    SCOPED_TRACE(dropLeft ? "left" : "right");
    // The three texts share the lines a and b, so empty ranges here come from the dropped delta
    // and not from a lack of common lines.
    MergeToolData data = mergeInput("a\nb\n", "a\nb\nc\n", "a\nb\n");
    (dropLeft ? data.middleFromLeft : data.middleFromRight).reset();
    const ContextRangeTriple ranges = commonContextRanges(data);
    EXPECT_TRUE(ranges.left.empty());
    EXPECT_TRUE(ranges.middle.empty());
    EXPECT_TRUE(ranges.right.empty());
  }
}

// The walk itself, over hand-made deltas: the left delta leaves two
// stretches of the middle, the right delta the whole of it.
TEST(CommonContextRanges, TwoStretchesInsideOne) {
  MergeToolData data;
  data.leftContents = u("a\nx\ny\n");
  data.middleContents = u("a\nb\ny\n");
  data.rightContents = data.middleContents;
  data.middleFromLeft =
      test::deltaOf({QStringLiteral(" a"), QStringLiteral("-x"), QStringLiteral("+b"), QStringLiteral(" y")});
  data.middleFromRight = test::deltaOf({QStringLiteral(" a"), QStringLiteral(" b"), QStringLiteral(" y")});
  const ContextRangeTriple ranges = commonContextRanges(data);
  EXPECT_EQ(describe(ranges.left), u("0+2 4+2"));
  EXPECT_EQ(describe(ranges.middle), u("0+2 4+2"));
  EXPECT_EQ(describe(ranges.right), u("0+2 4+2"));
}

TEST(SideContextRanges, Cases) {
  struct Case {
    const char* name;
    std::vector<RawDeltaLine> lines;
    const char* text;
    const char* expected;
  };
  constexpr LineType context = LineType::context;
  constexpr LineType removal = LineType::removal;
  const std::vector<Case> cases{
      {"no lines", {}, "a\nb\n", ""},
      {"lines above the first hunk are context",
       {{context, 3}, {removal, 4}, {context, 5}},
       "a\nb\nc\nd\ne\nf\n",
       "0+6 8+4"},
      {"the last context reaches the end, a final line without a line end too",
       {{context, 1}, {removal, 2}, {context, 3}},
       "a\nb\nc\nlast",
       "0+2 4+6"},
      {"line numbers beyond the text are clamped to its end",
       {{context, 1}, {removal, 2}, {context, 9}, {removal, 10}},
       "a\nb\n",
       "0+2 4+0"},
      {"the lines between two hunks are covered",
       {{context, 1}, {removal, 2}, {context, 3}, {context, 7}, {removal, 8}},
       "1\n2\n3\n4\n5\n6\n7\n8\n",
       "0+2 4+10"},
      {"an empty context segment covers no text",
       {{context, 1}, {removal, 2}, {context, -1, true}, {removal, 3}},
       "a\nb\nc\n",
       "0+2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(describe(sideContextRanges(c.lines, u(c.text))), u(c.expected));
  }
}

}  // namespace
}  // namespace vantry
