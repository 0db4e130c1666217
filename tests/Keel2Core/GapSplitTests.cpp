/*
 * Checks how splitGap() cuts an unmatched stretch into a matched prefix, a gap and a matched
 * suffix. The left shares the prefix with the middle and the right shares the suffix; the side
 * that lacks a part gets a placeholder. The ranges go in covering the stretch and come back
 * covering the gap, or unchanged when no cut is made. Further tests cover repeated lines around
 * the stretch, placeholders beside it and the helpers that measure common parts.
 */
#include "MergeTestSupport.h"

#include <gtest/gtest.h>

using platform::AttributedString;
using platform::TextRange;

using namespace vantry;
using namespace vantry::test;

namespace {

// How runTexts() shows placeholders made by the cut: kSplit opposite a matched part, kGap for a
// pane with nothing in the gap while another has something. Placeholders from the input show as
// "<test>".
const std::string kSplit = "<Empty Split Segment>";
const std::string kGap = "<Empty Gap Segment>";

ThreeAttributedStrings unmatchedTriple(const char* left, const char* middle, const char* right) {
  return tripleOf({{left}}, {{middle}}, {{right}}, false);
}

}  // namespace

// In the first case the prefix "a\nb\n" and the suffix "c\nd\n" leave "Y\n" in the middle, at {4,
// 2}. The right's gap "Z\n" starts at 1, because the placeholder for the missing prefix is itself
// one character.
TEST(GapSplit, CutsTheTripleIntoPrefixGapAndSuffix) {
  struct Case {
    const char* name;
    const char* left;
    const char* middle;
    const char* right;
    Runs leftRuns;  // empty: nothing changes
    Runs middleRuns;
    Runs rightRuns;
    TextRange leftRange;
    TextRange middleRange;
    TextRange rightRange;
  };
  // The size limit compares the gap with the whole middle: "YYYY\n" is 5 of 13 characters and too
  // much, while 2 of 6 in the overlap case is exactly a third and still cut. In that case prefix
  // "a\nb\n" and suffix "b\nc\n" would need 8 characters of the 6, so the shared "b\n" goes to the
  // gap in all three panes.
  const std::vector<Case> cases = {
      {"gap between the sides' lines",
       "a\nb\nX\n",
       "a\nb\nY\nc\nd\n",
       "Z\nc\nd\n",
       {"a\nb\n", "X\n", kSplit},
       {"a\nb\n", "Y\n", "c\nd\n"},
       {kSplit, "Z\n", "c\nd\n"},
       {4, 2},
       {4, 2},
       {1, 2}},
      {"gap above a third of the middle",
       "a\nb\nX\n",
       "a\nb\nYYYY\nc\nd\n",
       "Z\nc\nd\n",
       {},
       {},
       {},
       {},
       {},
       {}},
      {"nothing left between",
       "a\n",
       "a\nc\n",
       "c\n",
       {"a\n", kSplit},
       {"a\n", "c\n"},
       {kSplit, "c\n"},
       {2, 0},
       {2, 0},
       {1, 0}},
      {"only the left has a remainder",
       "a\nX\n",
       "a\nc\n",
       "c\n",
       {"a\n", "X\n", kSplit},
       {"a\n", kGap, "c\n"},
       {kSplit, kGap, "c\n"},
       {2, 2},
       {2, 1},
       {1, 1}},
      {"suffix inside a line cut to nothing", "a\nQ\n", "a\nyc\n", "xc\n", {}, {}, {}, {}, {}, {}},
      {"prefix and suffix overlap",
       "a\nb\nX\n",
       "a\nb\nc\n",
       "Y\nb\nc\n",
       {"a\n", "b\nX\n", kSplit},
       {"a\n", "b\n", "c\n"},
       {kSplit, "Y\nb\n", "c\n"},
       {2, 4},
       {2, 2},
       {1, 4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ThreeAttributedStrings texts = unmatchedTriple(c.left, c.middle, c.right);
    // A stretch of another type is left alone anyway, so without this check the cases that expect
    // no change could pass for that reason.
    ASSERT_EQ(texts.middleSegmentsAndRanges()[0].first->type(), SegmentType::unmatched);
    const auto before = shownTexts(texts);
    const Runs leftBefore = runTexts(texts.lhs());
    const Runs middleBefore = runTexts(texts.middle());
    const Runs rightBefore = runTexts(texts.rhs());
    TextRange left{0, texts.lhs().length()};
    TextRange middle{0, texts.middle().length()};
    TextRange right{0, texts.rhs().length()};
    const TextRange leftGiven = left;
    const TextRange middleGiven = middle;
    const TextRange rightGiven = right;
    texts.splitGap(left, middle, right);
    expectKeptAndAligned(before, texts);
    if (c.leftRuns.empty()) {
      EXPECT_EQ(runTexts(texts.lhs()), leftBefore);
      EXPECT_EQ(runTexts(texts.middle()), middleBefore);
      EXPECT_EQ(runTexts(texts.rhs()), rightBefore);
      EXPECT_EQ(left, leftGiven);
      EXPECT_EQ(middle, middleGiven);
      EXPECT_EQ(right, rightGiven);
      continue;
    }
    EXPECT_EQ(runTexts(texts.lhs()), c.leftRuns);
    EXPECT_EQ(runTexts(texts.middle()), c.middleRuns);
    EXPECT_EQ(runTexts(texts.rhs()), c.rightRuns);
    EXPECT_EQ(left, c.leftRange);
    EXPECT_EQ(middle, c.middleRange);
    EXPECT_EQ(right, c.rightRange);
    // The matched parts are insertions; the gap stays unmatched.
    EXPECT_EQ(texts.middleSegmentsAndRanges().front().first->type(), SegmentType::insertion);
    EXPECT_EQ(texts.middleSegmentsAndRanges().back().first->type(), SegmentType::insertion);
    // With nothing between the parts the range is empty, as {2, 0}, and its location already
    // belongs to the suffix's placeholder.
    if (!left.isEmpty()) {
      EXPECT_EQ(segmentAt(texts.lhs(), left.location)->type(), SegmentType::unmatched);
    }
  }
}

// The real text is that of the case where only the left has a remainder, which does get cut. Here
// the range begins with an insertion, and that alone must keep the runs and ranges as they are.
TEST(GapSplit, LeavesARangeThatStartsWithAnotherType) {
  // The first triple classifies as an insertion, the second as a modification.
  ThreeAttributedStrings texts =
      tripleOf({{"a\n"}, {"X\n"}}, {{"a\n"}, {"c\n"}}, {{nullptr}, {"c\n"}}, false);
  ASSERT_EQ(texts.middleSegmentsAndRanges()[0].first->type(), SegmentType::insertion);
  const Runs middleBefore = runTexts(texts.middle());
  TextRange left{0, texts.lhs().length()};
  TextRange middle{0, texts.middle().length()};
  TextRange right{0, texts.rhs().length()};
  texts.splitGap(left, middle, right);
  EXPECT_EQ(runTexts(texts.middle()), middleBefore);
  EXPECT_EQ(middle, (TextRange{0, 4}));
  EXPECT_EQ(right, (TextRange{0, 3}));
}

// In the first case the middle's gap is "k\n", and the context before the stretch ends in the same
// line. Moving the stretch back by that line turns the middle into "k\na\n" and "k\nc\n" with no
// gap text between, and the context run shrinks to "j\n". In the second case the move would use up
// the whole context run, so the gap "k\n" stays.
TEST(GapSplit, SlidesBackOverALineThatRepeatsBeforeTheStretch) {
  struct Case {
    const char* name;
    const char* context;  // one context run in front of the stretch
    Runs leftRuns;
    Runs middleRuns;
    Runs rightRuns;
  };
  const std::vector<Case> cases = {
      {"room to slide",
       "j\nk\n",
       {"j\n", "k\na\n", "X\n", kSplit},
       {"j\n", "k\na\n", kGap, "k\nc\n"},
       {"j\n", kSplit, kGap, "k\nc\n"}},
      {"the line is all there is before",
       "k\n",
       {"k\n", "a\n", "X\n", kSplit},
       {"k\n", "a\n", "k\n", "c\n"},
       {"k\n", kSplit, kGap, "c\n"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const RunSpec context{c.context, SegmentType::context};
    ThreeAttributedStrings texts =
        tripleOf({context, {"a\nX\n"}}, {context, {"a\nk\nc\n"}}, {context, {"c\n"}}, false);
    const auto before = shownTexts(texts);
    // Run 0 is the context, so run 1 is the stretch; a slide has to reach in front of the range
    // passed here.
    TextRange left = texts.lhsSegmentsAndRanges()[1].second;
    TextRange middle = texts.middleSegmentsAndRanges()[1].second;
    TextRange right = texts.rhsSegmentsAndRanges()[1].second;
    texts.splitGap(left, middle, right);
    expectKeptAndAligned(before, texts);
    EXPECT_EQ(runTexts(texts.lhs()), c.leftRuns);
    EXPECT_EQ(runTexts(texts.middle()), c.middleRuns);
    EXPECT_EQ(runTexts(texts.rhs()), c.rightRuns);
    // The context run must survive with its type, even when the slide shortened it.
    EXPECT_EQ(texts.middleSegmentsAndRanges()[0].first->type(), SegmentType::context);
  }
}

// The common suffix is cut back to the first line start of b that lies within it, so the order of
// the arguments matters. "yc\n" and "xc\n" share "c\n", but that begins in the middle of a line
// and yields nothing.
TEST(GapSplit, WholeLineCommonSuffix) {
  struct Case {
    const char* a;
    const char* b;
    const char* expected;
  };
  const std::vector<Case> cases = {
      {"x\nc\nd\n", "Z\nc\nd\n", "c\nd\n"},  // the common "\nc\nd\n" starts inside the line Z
      {"k\n", "j\nk\n", "k\n"},              // starts at a line of b
      {"c\n", "c\n", "c\n"},                 // all of b
      {"yc\n", "xc\n", ""},                  // no line of b starts inside it
      {"a\n", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.b);
    EXPECT_EQ(ThreeAttributedStrings::wholeLineCommonSuffix(TextSlice(QString::fromUtf8(c.a)),
                                                            TextSlice(QString::fromUtf8(c.b))),
              QString::fromUtf8(c.expected));
  }
}

TEST(GapSplit, CommonPartsCompareWholeCharactersUpToEquivalence) {
  const QString composed = QStringLiteral("caf\u00e9\nx");
  const QString decomposed = QStringLiteral("cafe\u0301\ny");
  EXPECT_EQ(commonPrefixLengths(composed, decomposed), (std::pair<qsizetype, qsizetype>{5, 6}));
  // "e" alone is not the first character of "e\u0301".
  EXPECT_EQ(commonPrefixLengths(QStringLiteral("cafe"), decomposed), (std::pair<qsizetype, qsizetype>{3, 3}));
  // A CR LF pair is one character.
  EXPECT_EQ(commonPrefixLengths(QStringLiteral("a\r\n"), QStringLiteral("a\rb")),
            (std::pair<qsizetype, qsizetype>{1, 1}));
  // The line feed that ends "a\r\n" is half of a pair, so it does not match the single one in
  // "b\n".
  EXPECT_EQ(commonSuffixLengths(QStringLiteral("a\r\n"), QStringLiteral("b\n")),
            (std::pair<qsizetype, qsizetype>{0, 0}));
  EXPECT_EQ(commonSuffixLengths(QStringLiteral("x\ncaf\u00e9"), QStringLiteral("y\ncafe\u0301")),
            (std::pair<qsizetype, qsizetype>{5, 6}));
}

TEST(GapSplit, MatchesOnlyRealText) {
  constexpr SegmentType context = SegmentType::context;
  struct Case {
    const char* name;
    std::vector<RunSpec> left, middle, right;
    Runs leftRuns, middleRuns, rightRuns;  // empty: nothing changes
  };
  // In the second case the middle's gap "b\n" is followed by another "b\n", which would invite a
  // slide forward. The left has a placeholder opposite that line, so the gap stays and the
  // "<test>" run is kept.
  const std::vector<Case> cases = {
      // The left's placeholder line feed equals the middle's last one, and
      // sliding forward would make it part of the matched suffix.
      {"a placeholder is never a matched part",
       {{nullptr}, {"b\na\n", context}},
       {{"c\nb\na\n"}, {"b\na\n", context}},
       {{"c\n"}, {"b\na\n", context}},
       {},
       {},
       {}},
      // The middle repeats "b" after the stretch; the left has a placeholder there.
      {"no slide over lines a side does not hold",
       {{"a\nX\n"}, {nullptr}, {"z\n", context}},
       {{"a\nb\nc\n"}, {"b\n"}, {"z\n", context}},
       {{"c\n"}, {"b\n"}, {"z\n", context}},
       {"a\n", "X\n", kSplit, "<test>", "z\n"},
       {"a\n", "b\n", "c\n", "b\n", "z\n"},
       {kSplit, kGap, "c\n", "b\n", "z\n"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ThreeAttributedStrings texts = tripleOf(c.left, c.middle, c.right, false);
    ASSERT_EQ(texts.middleSegmentsAndRanges()[0].first->type(), SegmentType::unmatched);
    const auto before = shownTexts(texts);
    const Runs leftBefore = runTexts(texts.lhs());
    const Runs middleBefore = runTexts(texts.middle());
    const Runs rightBefore = runTexts(texts.rhs());
    // Passes the first run alone, so a slide forward would have to take text from the runs after
    // the range.
    TextRange left = texts.lhsSegmentsAndRanges()[0].second;
    TextRange middle = texts.middleSegmentsAndRanges()[0].second;
    TextRange right = texts.rhsSegmentsAndRanges()[0].second;
    texts.splitGap(left, middle, right);
    expectKeptAndAligned(before, texts);
    EXPECT_EQ(runTexts(texts.lhs()), c.leftRuns.empty() ? leftBefore : c.leftRuns);
    EXPECT_EQ(runTexts(texts.middle()), c.middleRuns.empty() ? middleBefore : c.middleRuns);
    EXPECT_EQ(runTexts(texts.rhs()), c.rightRuns.empty() ? rightBefore : c.rightRuns);
  }
}
