/*
 * Looks for a copy of a neighbouring context line inside the middle text of a three-way
 * comparison, searching above, below or on either side of a chosen run. Each table row builds
 * three texts run by run, takes the range of the same run in each, and hands the three ranges to
 * one of the find methods. A hit names the repeated text, the gap and a widened range in each
 * text. A search must leave the middle text as it was, and ranges that do not fit their texts must
 * find nothing.
 */
#include "Keel2Core/compare/Keel2Segment.h"
#include "Keel2Core/compare/SegmentAttributes.h"
#include "Keel2Core/merge/ThreeAttributedStrings.h"

#include <gtest/gtest.h>

#include <array>

using namespace vantry;
using platform::AttributedString;
using platform::TextRange;

namespace {

constexpr SegmentType C = SegmentType::context;
constexpr SegmentType U = SegmentType::unmatched;

// One run of a text: its characters and type; `placeholder` marks them as an
// empty placeholder ("\n" when no text is given).
struct Run {
  const char* text;
  SegmentType type;
  bool placeholder = false;
};

Run placeholder(const char* text = "\n") { return {text, U, true}; }

// The runs in order, numbered from 0.
AttributedString textOf(const std::vector<Run>& runs) {
  AttributedString result;
  std::int64_t index = 0;
  for (const Run& run : runs) {
    AttributedString piece(QString::fromUtf8(run.text));
    // The number goes up for every run, also between neighbours of one type, so two unmatched runs
    // side by side stay two segments. A run's place in the list is therefore also the place at
    // which it is looked up later.
    piece.addAttribute(keel2SegmentKey(), Keel2Segment::make(index++, run.type), {0, piece.length()});
    if (run.placeholder) addEmptySegmentAttribute(piece, QStringLiteral("test"), {0, piece.length()});
    result.append(piece);
  }
  return result;
}

enum class Search { above, below, either };

// In every row that expects a hit, the middle range is as long as the repeated text twice plus the
// gap. For "AA\n" with the gap "B\nX\n" that is 3 + 4 + 3 = 10 characters. The left and right
// ranges are the searched run widened by the context taken in, there 3 + 2 = 5 and 3 + 1 = 4.
struct Found {
  const char* repeated;
  const char* gap;
  TextRange left;
  TextRange middle;
  TextRange right;
};

struct Case {
  const char* name;
  std::vector<Run> left;
  std::vector<Run> middle;
  std::vector<Run> right;
  size_t triple;  // the run searched from, in each text
  Search search;
  std::optional<Found> expected;
};

}  // namespace

TEST(RepeatedText, FindsLinesThatRepeatNextToTheMiddle) {
  // Positions count characters, line feeds included. When both directions match, the longer copy
  // wins: "AA\n" with 3 characters beats "B\n" with 2, and at equal length the one below is taken.
  // A lone empty line counts as a copy below but not above. A neighbouring line must also be typed
  // context, so an equal but unmatched B below is no copy.
  const std::vector<Case> cases = {
      {"context line above ends the middle",
       {{"B\n", C}, {"X\n", U}},
       {{"B\n", C}, {"X\nB\n", U}},
       {{"B\n", C}, placeholder()},
       1,
       Search::above,
       Found{"B\n", "X\n", {0, 4}, {0, 6}, {0, 3}}},
      {"nothing below the end of the text",
       {{"B\n", C}, {"X\n", U}},
       {{"B\n", C}, {"X\nB\n", U}},
       {{"B\n", C}, placeholder()},
       1,
       Search::below,
       std::nullopt},
      {"context line below starts the middle",
       {{"X\n", U}, {"B\n", C}},
       {{"B\nX\n", U}, {"B\n", C}},
       {placeholder(), {"B\n", C}},
       0,
       Search::below,
       Found{"B\n", "X\n", {0, 4}, {0, 6}, {0, 3}}},
      {"nothing above the start of the text",
       {{"X\n", U}, {"B\n", C}},
       {{"B\nX\n", U}, {"B\n", C}},
       {placeholder(), {"B\n", C}},
       0,
       Search::above,
       std::nullopt},
      {"equally long copies: below wins",
       {{"A\n", C}, {"X\n", U}, {"B\n", C}},
       {{"A\n", C}, {"B\nX\nA\n", U}, {"B\n", C}},
       {{"A\n", C}, placeholder(), {"B\n", C}},
       1,
       Search::either,
       Found{"B\n", "X\nA\n", {2, 4}, {2, 8}, {2, 3}}},
      {"the longer copy wins",
       {{"AA\n", C}, {"X\n", U}, {"B\n", C}},
       {{"AA\n", C}, {"B\nX\nAA\n", U}, {"B\n", C}},
       {{"AA\n", C}, placeholder(), {"B\n", C}},
       1,
       Search::either,
       Found{"AA\n", "B\nX\n", {0, 5}, {0, 10}, {0, 4}}},
      {"a lone empty line is no copy above",
       {{"\n", C}, {"X\n", U}},
       {{"\n", C}, {"X\n\n", U}},
       {{"\n", C}, placeholder()},
       1,
       Search::above,
       std::nullopt},
      {"a lone empty line is a copy below",
       {{"X\n", U}, {"\n", C}},
       {{"\nX\n", U}, {"\n", C}},
       {placeholder(), {"\n", C}},
       0,
       Search::below,
       Found{"\n", "X\n", {0, 3}, {0, 4}, {0, 2}}},
      {"the run below is not context",
       {{"X\n", U}, {"B\n", U}},
       {{"B\nX\n", U}, {"B\nq\n", U}},
       {placeholder(), {"B\nz\n", U}},
       0,
       Search::below,
       std::nullopt},
      {"a middle without a line feed",
       {{"B\n", C}, {"X", U}, {"B\n", C}},
       {{"B\n", C}, {"B", U}, {"B\n", C}},
       {{"B\n", C}, {"Y", U}, {"B\n", C}},
       1,
       Search::either,
       std::nullopt},
      {"copies that meet leave an empty gap",
       {{"B\n", C}, placeholder()},
       {{"B\n", C}, {"B\n", U}},
       {{"B\n", C}, placeholder()},
       1,
       Search::above,
       Found{"B\n", "", {0, 3}, {0, 4}, {0, 3}}},
      {"lines above are walked over until one matches",
       {{"X\nQ\n", C}, {"X\n", U}},
       {{"X\nQ\n", C}, {"X\nB\n", U}},
       {{"X\nQ\n", C}, placeholder()},
       1,
       Search::above,
       Found{"X\n", "Q\nX\n", {0, 6}, {0, 8}, {0, 5}}},
      {"after a match the first other line ends the walk",
       {{"Z\nB\n", C}, {"X\n", U}},
       {{"Z\nB\n", C}, {"X\nB\n", U}},
       {{"Z\nB\n", C}, placeholder()},
       1,
       Search::above,
       Found{"B\n", "X\n", {2, 4}, {2, 6}, {2, 3}}},
      {"placeholder lines cannot be held twice by the real text",
       {{"\n\n", C}, {"y\n", U}},
       {{"\n\n", C}, placeholder("\n\n")},
       {{"\n\n", C}, placeholder()},
       1,
       Search::above,
       std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ThreeAttributedStrings texts(textOf(c.left), textOf(c.middle), textOf(c.right), std::nullopt,
                                 std::nullopt, false);
    // Every row gives its three texts the same number of runs, so one position picks the runs that
    // belong together.
    const TextRange left = texts.lhsSegmentsAndRanges().at(c.triple).second;
    const TextRange middle = texts.middleSegmentsAndRanges().at(c.triple).second;
    const TextRange right = texts.rhsSegmentsAndRanges().at(c.triple).second;
    // A copy by value, so that a search that altered the middle text would show up in the
    // comparison after it.
    const AttributedString middleBefore = texts.middle();
    std::optional<ThreeAttributedStrings::RepeatedTextSearchResult> found;
    switch (c.search) {
      case Search::above:
        found = texts.findRepeatedTextAbove(left, middle, right);
        break;
      case Search::below:
        found = texts.findRepeatedTextBelow(left, middle, right);
        break;
      case Search::either:
        found = texts.findRepeatedText(left, middle, right);
        break;
    }
    EXPECT_TRUE(texts.middle() == middleBefore);
    // Stopping here on a mismatch protects the reads below: past the next line both optionals hold
    // a value.
    ASSERT_EQ(found.has_value(), c.expected.has_value());
    if (!found) continue;
    EXPECT_EQ(found->repeatedText.toStdString(), c.expected->repeated);
    EXPECT_EQ(found->gapText.text().toStdString(), c.expected->gap);
    EXPECT_EQ(found->leftRange, c.expected->left);
    EXPECT_EQ(found->middleRange, c.expected->middle);
    EXPECT_EQ(found->rightRange, c.expected->right);
  }
}

TEST(RepeatedText, RangesOutsideTheirTextsFindNothing) {
  // These are the texts of the row where a context line above ends the middle, 4, 6 and 3
  // characters long. With {2, 2}, {2, 4} and {2, 1} the search above has a hit there, so here it
  // is the one bad range in each row that makes it find nothing.
  ThreeAttributedStrings texts(textOf({{"B\n", C}, {"X\n", U}}), textOf({{"B\n", C}, {"X\nB\n", U}}),
                               textOf({{"B\n", C}, placeholder()}), std::nullopt, std::nullopt, false);
  // {2, 9} would end at 11 in a text of 6, and {2, 7} at 9 in a text of 4. {3, -1} starts at the
  // very end of the right text, so only its length is wrong.
  const std::vector<std::pair<const char*, std::array<TextRange, 3>>> cases = {
      {"middle past the end", {TextRange{2, 2}, TextRange{2, 9}, TextRange{2, 1}}},
      {"left past the end", {TextRange{2, 7}, TextRange{2, 4}, TextRange{2, 1}}},
      {"negative location", {TextRange{2, 2}, TextRange{-1, 4}, TextRange{2, 1}}},
      {"negative length", {TextRange{2, 2}, TextRange{2, 4}, TextRange{3, -1}}},
  };
  for (const auto& [name, ranges] : cases) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(texts.findRepeatedTextAbove(ranges[0], ranges[1], ranges[2]));
    EXPECT_FALSE(texts.findRepeatedTextBelow(ranges[0], ranges[1], ranges[2]));
    EXPECT_FALSE(texts.findRepeatedText(ranges[0], ranges[1], ranges[2]));
  }
}
