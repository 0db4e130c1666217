/*
 * Builds small three-sided texts run by run and checks how an unmatched middle run is widened over
 * neighbouring runs whose lines a side repeats. The span tests copy one row's ranges out of the
 * triple, pass them to markUnmatchedSpan, which changes the texts in place, and read the runs back
 * from the same object. The last test checks the line matching by itself, forward and backward
 * from a range on one side.
 */
#include "MergeTestSupport.h"

#include <gtest/gtest.h>

using platform::AttributedString;
using platform::TextRange;

using namespace vantry;
using namespace vantry::test;

namespace {

using Indexes = std::vector<std::int64_t>;

// Lists the segment number of each run in text order, so one comparison covers both the count of
// runs and their numbers. Each entry must hold a segment, as it is dereferenced directly.
Indexes indexesOf(const std::vector<SegmentAndRange>& segments) {
  Indexes result;
  for (const SegmentAndRange& entry : segments) result.push_back(entry.first->index());
  return result;
}

}  // namespace

// The row is widened when a walk gets to a run that is not context, and the covered rows then
// become one run on all three sides. In the first case the left side spells X, Y, Z, so three rows
// become one; in the second it spells X, Y and stops on context, so the rows stay apart.
TEST(UnmatchedSpan, MarksTheSegmentsASidesCopyRunsInto) {
  constexpr SegmentType context = SegmentType::context;
  struct Case {
    const char* name;
    std::vector<RunSpec> left, middle, right;
    qsizetype triple;  // the run of the unmatched triple
    Runs leftRuns, middleRuns, rightRuns;
    Indexes leftIndexes, middleIndexes, rightIndexes;
  };
  // In the tie case row 1 of the middle is two A lines and the left side is A, A, A. Forward
  // covers rows 1 and 2, backward rows 0 and 1, both 4 code units; the backward choice leaves row
  // 2 standing alone.
  const std::vector<Case> cases = {
      {"the forward walk reaches a non-context run past a context run",
       {{"X\n"}, {"Y\n", context}, {"Z\n"}},
       {{"X\nY\nZ\n"}, {"Y\n", context}, {"W\n"}},
       {{"Q\n"}, {"Y\n", context}, {"V\n"}},
       0,
       {"X\nY\nZ\n"},
       {"X\nY\nZ\nY\nW\n"},
       {"Q\nY\nV\n"},
       {0},
       {0},
       {-1}},
      {"the walk ends on a context run",
       {{"X\n"}, {"Y\n", context}, {"Z\n"}},
       {{"X\nY\n"}, {"Y\n", context}, {"W\n"}},
       {{"Q\n"}, {"Y\n", context}, {"V\n"}},
       0,
       {"X\n", "Y\n", "Z\n"},
       {"X\nY\n", "Y\n", "W\n"},
       {"Q\n", "Y\n", "V\n"},
       {0, 1, 2},
       {0, 1, 2},
       {-1, 1, 2}},
      {"walks of equal length take the backward one",
       {{"A\n"}, {"A\n"}, {"A\n"}},
       {{"M0\n"}, {"A\nA\n"}, {"M2\n"}},
       {{"R0\n"}, {"R1\n"}, {"R2\n"}},
       1,
       {"A\nA\n", "A\n"},
       {"M0\nA\nA\n", "M2\n"},
       {"R0\nR1\n", "R2\n"},
       {0, 2},
       {1, 2},
       {-1, 2}},
      {"a placeholder inside the run is covered but spells nothing",
       {{"X\n"}, {nullptr}, {"Y\n"}},
       {{"X\nY\n"}, {nullptr}, {"M2\n"}},
       {{"R0\n"}, {"R1\n"}, {"R2\n"}},
       0,
       {"X\nY\n"},
       {"X\nY\nM2\n"},
       {"R0\nR1\nR2\n"},
       {0},
       {0},
       {0}},
      {"neither side spells the middle",
       {{"P\n"}},
       {{"M\n"}},
       {{"R\n"}},
       0,
       {"P\n"},
       {"M\n"},
       {"R\n"},
       {0},
       {0},
       {0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ThreeAttributedStrings texts = tripleOf(c.left, c.middle, c.right, false);
    const size_t triple = size_t(c.triple);
    // The table gives this run no type, so its type is confirmed first; the expectations below
    // hold for an unmatched row.
    ASSERT_EQ(texts.middleSegmentsAndRanges()[triple].first->type(), SegmentType::unmatched);
    const auto before = shownTexts(texts);
    TextRange left = texts.lhsSegmentsAndRanges()[triple].second;
    TextRange middle = texts.middleSegmentsAndRanges()[triple].second;
    TextRange right = texts.rhsSegmentsAndRanges()[triple].second;
    texts.markUnmatchedSpan(c.triple, left, middle, right);
    // A span that restitching leaves as it is keeps its provisional numbers.
    expectKeptAndAligned(before, texts, false);
    EXPECT_EQ(runTexts(texts.lhs()), c.leftRuns);
    EXPECT_EQ(runTexts(texts.middle()), c.middleRuns);
    EXPECT_EQ(runTexts(texts.rhs()), c.rightRuns);
    EXPECT_EQ(indexesOf(texts.lhsSegmentsAndRanges()), c.leftIndexes);
    EXPECT_EQ(indexesOf(texts.middleSegmentsAndRanges()), c.middleIndexes);
    EXPECT_EQ(indexesOf(texts.rhsSegmentsAndRanges()), c.rightIndexes);
  }
}

TEST(UnmatchedSpan, HandsTheMarkedSpanToTheGapSplit) {
  ThreeAttributedStrings texts = tripleOf({{"X\n"}, {"Y\n", SegmentType::context}, {"Z\n"}},
                                          {{"X\nY\nZ\n"}, {"Y\n", SegmentType::context}, {"W\n"}},
                                          {{"Q\n"}, {"Y\n", SegmentType::context}, {"W\n"}}, false);
  const auto before = shownTexts(texts);
  TextRange left = texts.lhsSegmentsAndRanges()[0].second;
  TextRange middle = texts.middleSegmentsAndRanges()[0].second;
  TextRange right = texts.rhsSegmentsAndRanges()[0].second;
  texts.markUnmatchedSpan(0, left, middle, right);
  expectKeptAndAligned(before, texts, true);
  // The left side matches the first three middle lines, and what remains is split so that each
  // side still has three rows. The ranges passed in now describe the second row: the left gap
  // placeholder is one unit at 6, after the six units of X, Y and Z, and Q is two units at 1,
  // after the one-unit split placeholder.
  EXPECT_EQ(runTexts(texts.lhs()), (Runs{"X\nY\nZ\n", "<Empty Gap Segment>", "<Empty Split Segment>"}));
  EXPECT_EQ(runTexts(texts.middle()), (Runs{"X\nY\nZ\n", "<Empty Gap Segment>", "Y\nW\n"}));
  EXPECT_EQ(runTexts(texts.rhs()), (Runs{"<Empty Split Segment>", "Q\n", "Y\nW\n"}));
  EXPECT_EQ(left, (TextRange{6, 1}));
  EXPECT_EQ(middle, (TextRange{6, 1}));
  EXPECT_EQ(right, (TextRange{1, 2}));
}

TEST(UnmatchedSpan, LineWalks) {
  struct Case {
    const char* name;
    const char* middle;
    std::vector<RunSpec> side;
    TextRange sideRange;
    std::optional<TextRange> forward;
    std::optional<TextRange> backward;
  };
  // Results are counted in the side's own code units and include placeholders passed over: 1 + 2 +
  // 1 + 2 gives {0, 6}. The decomposed accent likewise makes the match 6 long against a middle of
  // 5. No matching whole line gives nullopt, not an empty range.
  const std::vector<Case> cases = {
      {"whole lines from the range on",
       "a\nb\nc\n",
       {{"a\n"}, {"b\nx\n"}},
       {0, 2},
       TextRange{0, 4},
       std::nullopt},
      {"a partial line does not count", "a\nbc\n", {{"a\nb\n"}}, {0, 4}, TextRange{0, 2}, std::nullopt},
      {"placeholders are passed over",
       "a\nb\n",
       {{nullptr}, {"a\n"}, {nullptr}, {"b\n"}},
       {0, 1},
       TextRange{0, 6},
       std::nullopt},
      {"a placeholder alone spells nothing", "a\n", {{nullptr}, {"z\n"}}, {0, 1}, std::nullopt, std::nullopt},
      {"backwards from the range's end",
       "x\nb\nc\n",
       {{"y\n"}, {"b\n"}, {"c\n"}},
       {4, 2},
       std::nullopt,
       TextRange{2, 4}},
      // A line that no longer fits is compared with the start of the middle.
      {"backwards past the middle's length",
       "A\n",
       {{"A\nA\nA\n"}},
       {4, 2},
       TextRange{4, 2},
       TextRange{2, 4}},
      {"a range past the side's end", "a\n", {{"a\n"}}, {0, 9}, std::nullopt, std::nullopt},
      {"canonically equivalent lines",
       "caf\u00e9\n",
       {{"cafe\u0301\n"}},
       {0, 6},
       TextRange{0, 6},
       TextRange{0, 6}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TextSlice middle(QString::fromUtf8(c.middle));
    const AttributedString side = runsText(c.side);
    EXPECT_EQ(ThreeAttributedStrings::lineRunMatchingPrefix(middle, side, c.sideRange), c.forward);
    EXPECT_EQ(ThreeAttributedStrings::lineRunMatchingSuffix(middle, side, c.sideRange), c.backward);
  }
}
