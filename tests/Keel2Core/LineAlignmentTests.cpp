/*
 * Checks the line-level steps of the comparison from the bottom up: cutting a text into lines,
 * scoring two lines against each other, classifying the lines that differ, and lcsSplit, which
 * turns two line arrays into a pair of attributed strings. Expected panes are written in the
 * notation of describeSegments, where a segment shows its number, kind and text. The tests share
 * no state; lines() builds the arrays that most of them start from.
 */
#include "CompareTestSupport.h"

#include "Keel2Core/compare/LineAlignment.h"
#include "Utilities/AttributeSequence.h"

#include <gtest/gtest.h>

namespace vantry {
namespace {

using platform::AttributedString;
using platform::TextRange;
using test::describeSegments;

// Adds the line feed to every entry, so the arrays have the shape splitIntoLines() returns, where
// a line keeps its terminator.
std::vector<QString> lines(std::initializer_list<const char*> texts) {
  std::vector<QString> result;
  for (const char* text : texts) result.push_back(QString::fromUtf8(text) + u'\n');
  return result;
}

TEST(LineAlignment, SplitIntoLinesCutsAtLineFeedsOnly) {
  struct Case {
    const char* name;
    QString text;
    std::vector<QString> expected;
  };
  const std::vector<Case> cases{
      {"no line feed", QStringLiteral("abc"), {}},
      {"last line without line feed is left out", QStringLiteral("a\nb"), {QStringLiteral("a\n")}},
      {"two empty lines", QStringLiteral("\n\n"), {QStringLiteral("\n"), QStringLiteral("\n")}},
      {"a lone CR and a line separator stay inside their line",
       QString::fromUtf8("a\rb\u2028c\n"),
       {QString::fromUtf8("a\rb\u2028c\n")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(splitIntoLines(c.text), c.expected);
  }
}

TEST(LineAlignment, MatchingAndSimilarity) {
  EXPECT_TRUE(linesMatch(u"  value = 1\n", u"value = 1 \n", 0.9));
  // Trimmed, both lines are the same, which is enough at 0.9. At 1.0 the surrounding spaces count
  // as a difference.
  EXPECT_FALSE(linesMatch(u"  value = 1\n", u"value = 1 \n", 1.0));
  EXPECT_TRUE(linesMatch(u"   \n", u"\t\n", 0.5));
  EXPECT_FALSE(linesMatch(u"   \n", u"x\n", 0.01));
  // The third argument caps the score: equal lines come back as 0.5 here. The next pair shares b
  // and c, two of four characters, and its 0.5 lies under the cap of 0.9.
  EXPECT_DOUBLE_EQ(lineSimilarity(u"abcdef", u"abcdef", 0.5), 0.5);
  EXPECT_DOUBLE_EQ(lineSimilarity(u"abcd", u"xbcz", 0.9), 0.5);
  // Canonically equivalent characters are equal: é precomposed and decomposed.
  EXPECT_TRUE(linesMatch(QString::fromUtf8("caf\u00e9\n"), QString::fromUtf8("cafe\u0301\n"), 1.0));
  EXPECT_EQ(trimmingWhitespace(u" \t\n "), QStringView());
}

TEST(LineAlignment, ClassifyLineDifferences) {
  // Lines left over once one side is used up are not reported: c follows the last common line, so
  // the three lists stay empty. The last check applies the same rule to an empty left side.
  const auto trailing = classifyLineDifferences(lines({"a", "b"}), lines({"a", "b", "c"}));
  EXPECT_TRUE(trailing.removed.empty() && trailing.inserted.empty() && trailing.paired.empty());
  const auto changed = classifyLineDifferences(lines({"a", "x", "b"}), lines({"a", "y", "b"}));
  ASSERT_EQ(changed.paired.size(), 1u);
  EXPECT_EQ(changed.paired[0], (std::pair<qsizetype, qsizetype>{1, 1}));
  EXPECT_TRUE(classifyLineDifferences({}, lines({"a"})).inserted.empty());
}

TEST(LineAlignment, BlockAlignment) {
  struct Case {
    const char* name;
    std::vector<QString> left;
    std::vector<QString> right;
    const char* expectedLeft;
    const char* expectedRight;
  };
  const std::vector<Case> cases{
      {"a removed line faces a placeholder", lines({"x", "y"}), lines({"x"}),
       "-1 context x\\n\n-2 removal y\\n\n", "-1 context x\\n\n-2 removal [empty] \\n\n"},
      {"similar neighbours become one modification", lines({"int value = 1;"}), lines({"int value = 2;"}),
       "-1 modification int value = 1;\\n\n", "-1 modification int value = 2;\\n\n"},
      {"three removed and two inserted unrelated lines", lines({"aaaa", "bbbb", "cccc"}),
       lines({"1234", "5678"}), "-1 removal aaaa\\nbbbb\\ncccc\\n\n-2 insertion [empty] \\n\n",
       "-1 removal [empty] \\n\n-2 insertion 1234\\n5678\\n\n"},
      {"two empty arrays", {}, {}, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto [left, right] = lcsSplit(c.left, c.right);
    EXPECT_EQ(describeSegments(left), QString::fromUtf8(c.expectedLeft));
    EXPECT_EQ(describeSegments(right), QString::fromUtf8(c.expectedRight));
  }
}

TEST(LineAlignment, RestitchCandidatesAndPlaceholderMarks) {
  const auto [left, right] = lcsSplit(lines({"x", "y"}), lines({"x"}));
  const auto leftCandidates = valuesAndRanges(left, keel2RestitchCandidateKey());
  const auto rightCandidates = valuesAndRanges(right, keel2RestitchCandidateKey());
  ASSERT_EQ(leftCandidates.size(), 1u);
  ASSERT_EQ(rightCandidates.size(), 1u);
  const QString leftValue = *leftCandidates[0].first.as<QString>();
  EXPECT_TRUE(leftValue.startsWith(QStringLiteral("LCS Split ")));
  EXPECT_EQ(leftValue.size(), 10 + 36);
  EXPECT_NE(leftValue, *rightCandidates[0].first.as<QString>());
  // The first segment, x and its line feed, takes offsets 0 and 1, so offset 2 is the start of the
  // second one: a placeholder on the right, the real line y on the left.
  EXPECT_EQ(*right.attribute(emptySegmentKey(), 2).as<QString>(), QStringLiteral("Empty LCS Split Segment"));
  EXPECT_FALSE(isEmptySegmentAt(left, 2));
}

}  // namespace
}  // namespace vantry
