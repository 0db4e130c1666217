#include "MergeTestSupport.h"

#include "Keel2Core/merge/AlignedBuild.h"

#include <gtest/gtest.h>

#include <random>

using platform::AttributedString;
using platform::TextRange;

using namespace vantry;
using namespace vantry::test;

namespace {

using Types = std::vector<SegmentType>;

Types typesOf(const std::vector<SegmentAndRange>& segments) {
  Types types;
  for (const SegmentAndRange& entry : segments) types.push_back(entry.first->type());
  return types;
}

// The three texts renumbered and classified, before any refinement.
std::array<ShownText, 3> shownBeforeRefinement(const std::vector<RunSpec>& left,
                                               const std::vector<RunSpec>& middle,
                                               const std::vector<RunSpec>& right) {
  return shownTexts(tripleOf(left, middle, right, false));
}

}  // namespace

TEST(Refinement, WithoutUnmatchedTriplesOnlyRenumbers) {
  const std::vector<RunSpec> runs = {{"a\n", SegmentType::context}, {"b\n", SegmentType::context}};
  ThreeAttributedStrings texts = tripleOf(runs, runs, runs, true);
  expectKeptAndAligned(shownBeforeRefinement(runs, runs, runs), texts, true);
  EXPECT_EQ(runTexts(texts.middle()), (Runs{"a\n", "b\n"}));
  EXPECT_EQ(typesOf(texts.middleSegmentsAndRanges()), (Types{SegmentType::context, SegmentType::context}));
}

TEST(Refinement, ResolvesATripleBySpanMarkingAndGapSplit) {
  const std::vector<RunSpec> left = {{"a\nX\n"}};
  const std::vector<RunSpec> middle = {{"a\nc\n"}};
  const std::vector<RunSpec> right = {{"c\n"}};
  ThreeAttributedStrings texts = tripleOf(left, middle, right, true);
  expectKeptAndAligned(shownBeforeRefinement(left, middle, right), texts, true);
  EXPECT_EQ(runTexts(texts.lhs()), (Runs{"a\n", "X\n", "<Empty Split Segment>"}));
  EXPECT_EQ(runTexts(texts.middle()), (Runs{"a\n", "<Empty Gap Segment>", "c\n"}));
  EXPECT_EQ(runTexts(texts.rhs()), (Runs{"<Empty Split Segment>", "<Empty Gap Segment>", "c\n"}));
  // The gap, empty in the middle, is a removal now.
  const Types expected = {SegmentType::insertion, SegmentType::removal, SegmentType::insertion};
  EXPECT_EQ(typesOf(texts.lhsSegmentsAndRanges()), expected);
  EXPECT_EQ(typesOf(texts.middleSegmentsAndRanges()), expected);
  EXPECT_EQ(typesOf(texts.rhsSegmentsAndRanges()), expected);
}

TEST(Refinement, LeavesTriplesAloneWhenTheUnmatchedCountsDiffer) {
  // Two runs on the left, three in the middle: the walk starts at a middle
  // entry the left does not have.
  const std::vector<RunSpec> left = {{"a\nX\n"}, {"b\nY\n"}};
  const std::vector<RunSpec> middle = {{"a\nc\n"}, {"b\nd\n"}, {"e\n"}};
  const std::vector<RunSpec> right = {{"a\nr\n"}, {"b\nr\n"}, {"f\n"}};
  ThreeAttributedStrings texts = tripleOf(left, middle, right, true);
  EXPECT_EQ(runTexts(texts.lhs()), (Runs{"a\nX\n", "b\nY\n"}));
  EXPECT_EQ(runTexts(texts.middle()), (Runs{"a\nc\n", "b\nd\n", "e\n"}));
  EXPECT_EQ(runTexts(texts.rhs()), (Runs{"a\nr\n", "b\nr\n", "f\n"}));
  EXPECT_EQ(typesOf(texts.lhsSegmentsAndRanges()), (Types{SegmentType::unmatched, SegmentType::unmatched}));
}

TEST(Refinement, ReplacesATripleByItsNestedMerge) {
  const std::vector<RunSpec> left = {{"k\nL1\n"}};
  const std::vector<RunSpec> middle = {{"k\nM1\n"}};
  const std::vector<RunSpec> right = {{"k\nR1\n"}};
  ThreeAttributedStrings texts = tripleOf(left, middle, right, true);
  expectKeptAndAligned(shownBeforeRefinement(left, middle, right), texts, true);
  // The line both deltas leave alone lines up as context in all three.
  for (const AttributedString* text : {&texts.lhs(), &texts.middle(), &texts.rhs()}) {
    ASSERT_GE(runTexts(*text).size(), 2u);
    EXPECT_EQ(runTexts(*text).front(), "k\n");
    EXPECT_EQ(segmentAt(*text, 0)->type(), SegmentType::context);
  }
}

TEST(Refinement, KeepsATripleWhoseNestedMergeCannotBeMadeOrChangesItsText) {
  using Case = test::ThreeTextsCase;
  const std::vector<Case> cases = {
      // A lone surrogate has no UTF-8 form: no merge input.
      {"no merge input", "P\n", "M\xed\xa0\x80\n", "R\n"},
      // The merge input ends the middle with a line feed the pane does not hold.
      {"middle without a last line feed", "k\nL1\n", "k\nM1", "k\nR1\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<RunSpec> left = {{c.left}};
    const std::vector<RunSpec> middle = {{c.middle}};
    const std::vector<RunSpec> right = {{c.right}};
    ThreeAttributedStrings texts = tripleOf(left, middle, right, true);
    expectKeptAndAligned(shownBeforeRefinement(left, middle, right), texts, true);
    EXPECT_EQ(runTexts(texts.middle()), (Runs{QString::fromUtf8(c.middle).toStdString()}));
    EXPECT_EQ(typesOf(texts.middleSegmentsAndRanges()), (Types{SegmentType::unmatched}));
  }
  // The nested merge itself would have shown the middle with a line feed more.
  const std::optional<MergeToolData> data =
      buildMergeToolData(QStringLiteral("k\nL1\n"), QStringLiteral("k\nM1"), QStringLiteral("k\nR1\n"),
                         ConflictMarkers::defaultMarkers(), std::nullopt, Encoding::utf8());
  ASSERT_TRUE(data);
  if (const std::optional<AttributedStringTriple> aligned = buildAlignedStrings(*data)) {
    EXPECT_NE(aligned->middle->string(), QStringLiteral("k\nM1"));
  }
}

TEST(Refinement, SkipsTriplesThatAnEarlierStepAbsorbed) {
  // Refining the last triple takes in the one before it; the walk's list
  // still holds that one's old ranges.
  constexpr SegmentType context = SegmentType::context;
  const std::vector<RunSpec> left = {{"a\nb\n", context}, {"b\na\n"}, {nullptr}, {"a\nb\n"}};
  const std::vector<RunSpec> middle = {{"a\nb\n", context}, {"a\nb\n"}, {"a\n"}, {nullptr}};
  const std::vector<RunSpec> right = {{"a\nb\n", context}, {nullptr}, {"a\nb\n"}, {"a\n"}};
  ThreeAttributedStrings texts = tripleOf(left, middle, right, true);
  expectKeptAndAligned(shownBeforeRefinement(left, middle, right), texts, true);
}

TEST(Refinement, NeverChangesWhatThePanesShow) {
  // Small triples of lines drawn from few letters, so that sides and middle
  // share, repeat and miss lines in many ways. The last, "x", has no line
  // feed: it ends its text, which may hold only placeholders after it.
  static const char* const kLines[] = {"a\n", "b\n", "c\n", "a\nb\n", "b\na\n", "a\na\n", "c\nb\na\n", "x"};
  constexpr int kLineCount = 8;
  std::mt19937 random(7);
  const auto pick = [&](int n) { return int(random() % unsigned(n)); };
  for (int round = 0; round < 250; ++round) {
    SCOPED_TRACE(round);
    std::array<std::vector<RunSpec>, 3> texts;
    std::array<bool, 3> ended = {false, false, false};
    const int runCount = 1 + pick(4);
    for (int run = 0; run < runCount; ++run) {
      const bool anyEnded = ended[0] || ended[1] || ended[2];
      if (!anyEnded && pick(4) == 0) {
        const char* shared = kLines[pick(kLineCount - 1)];
        for (auto& text : texts) text.push_back({shared, SegmentType::context});
        continue;
      }
      for (size_t pane = 0; pane < 3; ++pane) {
        const char* line = ended[pane] || pick(5) == 0 ? nullptr : kLines[pick(kLineCount)];
        ended[pane] = ended[pane] || line == kLines[kLineCount - 1];
        texts[pane].push_back({line, SegmentType::unmatched});
      }
    }
    ThreeAttributedStrings refined(runsText(texts[0]), runsText(texts[1]), runsText(texts[2]), std::nullopt,
                                   std::nullopt, true);
    expectKeptAndAligned(shownBeforeRefinement(texts[0], texts[1], texts[2]), refined, true);
    if (HasFailure()) return;
  }
}
