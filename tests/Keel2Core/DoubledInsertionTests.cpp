/*
 * Checks how ThreeAttributedStrings cuts a triple apart when text next to it is repeated inside
 * the middle. Inputs are written in a small run notation that parsed() turns into attributed
 * strings and textsOf() joins into three panes. The table cases pass the ranges of one triple,
 * which the call may rewrite in place, and then compare runs, real text and ranges with the
 * expected ones. Ranges count characters from the start of their own pane, so one triple can lie
 * at different places in the three.
 */
#include "CompareTestSupport.h"
#include "Keel2Core/compare/Keel2Segment.h"
#include "Keel2Core/compare/SegmentAttributes.h"
#include "Keel2Core/merge/ThreeAttributedStrings.h"

#include <gtest/gtest.h>

#include <array>

using namespace vantry;
using platform::AttributedString;
using platform::TextRange;

namespace {

// A text written as its runs separated by "|": "c:" a context run, "u:" an
// unmatched one, "n:" text without a segment, "~" a placeholder line.
AttributedString parsed(const char* notation) {
  AttributedString result;
  // Counts only the runs that get a segment. An "n:" run takes no number, so in
  // "u:a\n|n:u\n|u:x\n" the x has index 1 although it starts at character 4.
  std::int64_t index = 0;
  for (const QString& run : QString::fromUtf8(notation).split(u'|')) {
    // A placeholder has no two-character prefix, so it must be handled before run.mid(2). It is a
    // real line feed in the text and shifts later locations in its pane by 1.
    if (run == QStringLiteral("~")) {
      AttributedString piece(QStringLiteral("\n"));
      piece.addAttribute(keel2SegmentKey(), Keel2Segment::make(index++, SegmentType::unmatched), {0, 1});
      addEmptySegmentAttribute(piece, QStringLiteral("test"), {0, 1});
      result.append(piece);
      continue;
    }
    AttributedString piece(run.mid(2));
    if (run.startsWith(u'c') || run.startsWith(u'u')) {
      const SegmentType type = run.startsWith(u'c') ? SegmentType::context : SegmentType::unmatched;
      piece.addAttribute(keel2SegmentKey(), Keel2Segment::make(index++, type), {0, piece.length()});
    }
    result.append(piece);
  }
  return result;
}

ThreeAttributedStrings textsOf(const char* left, const char* middle, const char* right) {
  return ThreeAttributedStrings(parsed(left), parsed(middle), parsed(right), std::nullopt, std::nullopt,
                                false);
}

// What a pane shows and saves: its runs without the placeholders.
QString realText(const AttributedString& text) {
  QString result;
  for (const QString& run : nonEmptySegmentTexts(text)) result += run;
  return result;
}

// The characters that carry no placeholder mark, whatever run they are in.
QString unmarkedCharacters(const AttributedString& text) {
  // Looks at single characters, unlike realText(), which goes run by run. Comparing both with the
  // same earlier text also reveals a mark that covers just part of a run.
  QString result;
  const QString all = text.string();
  for (qsizetype index = 0; index < all.size(); ++index) {
    if (!isEmptySegmentAt(text, index)) result += all.at(index);
  }
  return result;
}

std::array<TextRange, 3> tripleRanges(ThreeAttributedStrings& texts, size_t triple) {
  return {texts.lhsSegmentsAndRanges().at(triple).second, texts.middleSegmentsAndRanges().at(triple).second,
          texts.rhsSegmentsAndRanges().at(triple).second};
}

// Matches the form of describeSegments(): one run per line, closed by a real line feed. The "\\n"
// in the expected runs is the escaped line feed of the run's own text.
QString lines(const std::vector<const char*>& runs) {
  QString result;
  for (const char* run : runs) result += QString::fromUtf8(run) + u'\n';
  return result;
}

// One call of splitRepeatedInsertion(). Runs are checked as well as the answer, because a call can
// answer false and still change the texts.
struct Case {
  const char* name;
  const char* left;
  const char* middle;
  const char* right;
  size_t triple;
  bool widen;
  // The expected answer. False covers two outcomes: untouched texts, and texts merged into one
  // unmatched run.
  bool split;
  // The runs afterwards as test::describeSegments shows them; empty when
  // nothing may change.
  std::vector<const char*> leftRuns;
  std::vector<const char*> middleRuns;
  std::vector<const char*> rightRuns;
  // The ranges handed back; none when they stay as they were passed.
  std::optional<std::array<TextRange, 3>> ranges;
};

}  // namespace

// R is the repeated text and G the gap between its copies. In case B the context "B\n" is R and
// the middle's "X\nB\n" is G + R, so the middle reads R + G + R. The left holds R + G and the
// right R, so the cut falls after G, and each side gets a placeholder opposite the part it lacks.
// In case C the copy follows the triple and the cut falls before G.
TEST(DoubledInsertion, SplitsRepeatedTextIntoOneInsertionPerSide) {
  // When G equals R, both cuts would fit, and the expected runs settle it: the middle "B\nB\nB\n"
  // is cut after four characters, not two. Where the sides fit no case, the placeholders go and
  // the ranges grow over the merged run, to {0, 6} in the middle for "B\nX\nB\n".
  const std::vector<Case> cases = {
      {"A: copies without a gap",
       "c:B\n|~",
       "c:B\n|u:B\n",
       "c:B\n|~",
       1,
       false,
       true,
       {"0 insertion B\\n", "1 insertion [empty] \\n"},
       {"0 insertion B\\n", "1 insertion B\\n"},
       {"0 insertion [empty] \\n", "1 insertion B\\n"},
       std::nullopt},
      {"B: left holds R + G",
       "c:B\n|u:X\n",
       "c:B\n|u:X\nB\n",
       "c:B\n|~",
       1,
       false,
       true,
       {"0 insertion B\\nX\\n", "1 insertion [empty] \\n"},
       {"0 insertion B\\nX\\n", "1 insertion B\\n"},
       {"0 insertion [empty] \\n", "1 insertion B\\n"},
       std::nullopt},
      {"C: left holds G + R",
       "u:X\n|c:B\n",
       "u:B\nX\n|c:B\n",
       "~|c:B\n",
       0,
       false,
       true,
       {"0 insertion [empty] \\n", "1 insertion X\\nB\\n"},
       {"0 insertion B\\n", "1 insertion X\\nB\\n"},
       {"0 insertion B\\n", "1 insertion [empty] \\n"},
       std::nullopt},
      {"D: right holds R + G",
       "c:B\n|~",
       "c:B\n|u:X\nB\n",
       "c:B\n|u:X\n",
       1,
       false,
       true,
       {"0 insertion [empty] \\n", "1 insertion B\\n"},
       {"0 insertion B\\nX\\n", "1 insertion B\\n"},
       {"0 insertion B\\nX\\n", "1 insertion [empty] \\n"},
       std::nullopt},
      {"E: right holds G + R",
       "~|c:B\n",
       "u:B\nX\n|c:B\n",
       "u:X\n|c:B\n",
       0,
       false,
       true,
       {"0 insertion B\\n", "1 insertion [empty] \\n"},
       {"0 insertion B\\n", "1 insertion X\\nB\\n"},
       {"0 insertion [empty] \\n", "1 insertion X\\nB\\n"},
       std::nullopt},
      {"B wins over C when R + G is G + R",
       "c:B\n|u:B\n",
       "c:B\n|u:B\nB\n",
       "c:B\n|~",
       1,
       false,
       true,
       {"0 insertion B\\nB\\n", "1 insertion [empty] \\n"},
       {"0 insertion B\\nB\\n", "1 insertion B\\n"},
       {"0 insertion [empty] \\n", "1 insertion B\\n"},
       std::nullopt},
      {"D wins over E when R + G is G + R",
       "c:B\n|~",
       "c:B\n|u:B\nB\n",
       "c:B\n|u:B\n",
       1,
       false,
       true,
       {"0 insertion [empty] \\n", "1 insertion B\\n"},
       {"0 insertion B\\nB\\n", "1 insertion B\\n"},
       {"0 insertion B\\nB\\n", "1 insertion [empty] \\n"},
       std::nullopt},
      {"sides that fit no case are marked unmatched",
       "c:B\n|~",
       "c:B\n|u:X\nB\n",
       "c:B\n|~",
       1,
       false,
       false,
       {"0 unmatched B\\n"},
       {"0 unmatched B\\nX\\nB\\n"},
       {"0 unmatched B\\n"},
       std::array<TextRange, 3>{TextRange{0, 2}, TextRange{0, 6}, TextRange{0, 2}}},
      {"a side without the repeated text changes nothing",
       "c:B\n|~",
       "c:B\n|u:X\nB\n",
       "c:Y\n|~",
       1,
       false,
       false,
       {},
       {},
       {},
       std::nullopt},
      {"no repeated text changes nothing",
       "c:A\n|u:X\n",
       "c:A\n|u:X\nB\n",
       "c:A\n|~",
       1,
       false,
       false,
       {},
       {},
       {},
       std::nullopt},
      {"a placeholder run before the triple hides the copy",
       "c:B\n|~|u:X\n",
       "c:B\n|~|u:X\nB\n",
       "c:B\n|~|~",
       2,
       false,
       false,
       {},
       {},
       {},
       std::nullopt},
      {"widening takes in that placeholder run and deletes it",
       "c:B\n|~|u:X\n",
       "c:B\n|~|u:X\nB\n",
       "c:B\n|~|~",
       2,
       true,
       true,
       {"0 insertion B\\nX\\n", "1 insertion [empty] \\n"},
       {"0 insertion B\\nX\\n", "1 insertion B\\n"},
       {"0 insertion [empty] \\n", "1 insertion B\\n"},
       std::nullopt},
      {"widening stops at a context run",
       "c:B\n|u:X\n",
       "c:B\n|u:X\nB\n",
       "c:B\n|~",
       1,
       true,
       true,
       {"0 insertion B\\nX\\n", "1 insertion [empty] \\n"},
       {"0 insertion B\\nX\\n", "1 insertion B\\n"},
       {"0 insertion [empty] \\n", "1 insertion B\\n"},
       std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ThreeAttributedStrings texts = textsOf(c.left, c.middle, c.right);
    const std::array<AttributedString, 3> before = {texts.lhs(), texts.middle(), texts.rhs()};
    const std::array<TextRange, 3> passed = tripleRanges(texts, c.triple);
    // The call takes these as input and output, so the passed values are kept apart for the check
    // at the end.
    std::array<TextRange, 3> ranges = passed;
    // The widen flag alone separates the two cases with a placeholder run before the triple.
    // Without it the copy of "B\n" does not adjoin the range and nothing changes; with it three
    // runs become two.
    EXPECT_EQ(texts.splitRepeatedInsertion(ranges[0], ranges[1], ranges[2], c.widen), c.split);

    const std::array<const AttributedString*, 3> after = {&texts.lhs(), &texts.middle(), &texts.rhs()};
    const std::array<const std::vector<const char*>*, 3> expectedRuns = {&c.leftRuns, &c.middleRuns,
                                                                         &c.rightRuns};
    for (size_t pane = 0; pane < 3; ++pane) {
      SCOPED_TRACE(pane);
      const AttributedString& text = *after[pane];
      // Only how the text is cut changes, never what it reads.
      EXPECT_EQ(realText(text).toStdString(), realText(before[pane]).toStdString());
      // Fails if a new mark spreads over real characters or a placeholder loses its mark, even
      // where the runs look right.
      EXPECT_EQ(unmarkedCharacters(text).toStdString(), realText(before[pane]).toStdString());
      if (expectedRuns[pane]->empty()) {
        EXPECT_TRUE(text == before[pane]);
      } else {
        EXPECT_EQ(test::describeSegments(text).toStdString(), lines(*expectedRuns[pane]).toStdString());
      }
      // parsed() gives its placeholders the reason "test", so one left over from the input after a
      // split fails here.
      if (c.split) {
        const std::vector<SegmentAndRange> runs = segmentsAndRanges(text).value();
        for (const SegmentAndRange& run : runs) {
          if (!isEmptySegmentAt(text, run.second.location)) continue;
          const auto reason = text.attribute(emptySegmentKey(), run.second.location).as<QString>();
          ASSERT_TRUE(reason);
          EXPECT_EQ(reason->toStdString(), "empty unsplit insertion");
        }
      }
    }
    const std::vector<SegmentAndRange> left = segmentsAndRanges(texts.lhs()).value();
    const std::vector<SegmentAndRange> middle = segmentsAndRanges(texts.middle()).value();
    const std::vector<SegmentAndRange> right = segmentsAndRanges(texts.rhs()).value();
    // The loop below indexes the sides by the middle's size, so unequal run counts must end the
    // test first.
    ASSERT_EQ(left.size(), middle.size());
    ASSERT_EQ(right.size(), middle.size());
    for (size_t k = 0; k < middle.size(); ++k) {
      // Indexes must count up from 0 without holes after runs were added or removed, and agree
      // across the panes.
      EXPECT_EQ(left[k].first->index(), std::int64_t(k));
      EXPECT_EQ(middle[k].first->index(), std::int64_t(k));
      EXPECT_EQ(right[k].first->index(), std::int64_t(k));
    }
    // A case without ranges expects the passed ones back, even after a split that reached into the
    // context before them.
    EXPECT_EQ(ranges, c.ranges.value_or(passed));
  }
}

TEST(DoubledInsertion, WideningTakesInNonContextRunsNextToTheMiddle) {
  struct Widening {
    const char* name;
    const char* left;
    const char* middle;
    const char* right;
    size_t triple;
    std::array<TextRange, 3> expected;
  };
  // In the second case the right pane's runs are 1, 3 and 2 characters long, so {1, 3} grows to
  // {0, 6}. In the last case character 3 of the left pane, just before the range {4, 2}, has no
  // segment, so that start stays while the middle and right still grow from {2, 2} to {0, 4}.
  const std::vector<Widening> cases = {
      {"context before and after",
       "c:a\n|u:x\n|c:e\n",
       "c:a\n|u:y\n|c:e\n",
       "c:a\n|u:z\n|c:e\n",
       1,
       {TextRange{2, 2}, TextRange{2, 2}, TextRange{2, 2}}},
      {"other runs before and after, whatever the sides hold",
       "u:p\n|u:x\n|u:s\n",
       "u:q\n|u:y\n|u:t\n",
       "~|u:zz\n|u:v\n",
       1,
       {TextRange{0, 6}, TextRange{0, 6}, TextRange{0, 6}}},
      {"a range at the start widens only after",
       "u:x\n|u:s\n",
       "u:y\n|u:t\n",
       "~|u:v\n",
       0,
       {TextRange{0, 4}, TextRange{0, 4}, TextRange{0, 3}}},
      {"a side without a segment before keeps its start",
       "u:a\n|n:u\n|u:x\n",
       "u:b\n|u:y\n",
       "u:c\n|u:z\n",
       1,
       {TextRange{4, 2}, TextRange{0, 4}, TextRange{0, 4}}},
  };
  for (const Widening& c : cases) {
    SCOPED_TRACE(c.name);
    ThreeAttributedStrings texts = textsOf(c.left, c.middle, c.right);
    std::array<TextRange, 3> ranges = tripleRanges(texts, c.triple);
    texts.widenOverNeighbouringRuns(ranges[0], ranges[1], ranges[2]);
    EXPECT_EQ(ranges, c.expected);
  }
}

// The middle has 9 characters, and the mark on 4, 5 and 6 leaves 6 of them. The left's
// "B\nX\n\n\n\n" has 7, so a cut at that length would lie past the end of the stripped middle. The
// test expects no exception and one unmatched run instead.
TEST(DoubledInsertion, PlaceholderCharactersInsideARealRunDoNotMiscutTheMiddle) {
  // The gap reads as "X" and four line feeds, but three of them are marked as
  // placeholder inside the gap's own run: the stripped middle is too short
  // for the parts that the joined text asks for.
  AttributedString middle = parsed("c:B\n|u:X\n\n\n\nB\n");
  addEmptySegmentAttribute(middle, QStringLiteral("test"), {4, 3});
  ThreeAttributedStrings texts(parsed("c:B\n|u:X\n\n\n\n"), middle, parsed("c:B\n|~"), std::nullopt,
                               std::nullopt, false);
  const std::array<QString, 3> before = {unmarkedCharacters(texts.lhs()), unmarkedCharacters(texts.middle()),
                                         unmarkedCharacters(texts.rhs())};
  std::array<TextRange, 3> ranges = tripleRanges(texts, 1);
  // Starts as true, so the check below holds only if the call returned and assigned false.
  bool split = true;
  EXPECT_NO_THROW(split = texts.splitRepeatedInsertion(ranges[0], ranges[1], ranges[2], false));
  EXPECT_FALSE(split);
  EXPECT_EQ(unmarkedCharacters(texts.lhs()).toStdString(), before[0].toStdString());
  EXPECT_EQ(unmarkedCharacters(texts.middle()).toStdString(), before[1].toStdString());
  EXPECT_EQ(unmarkedCharacters(texts.rhs()).toStdString(), before[2].toStdString());
  EXPECT_EQ(test::describeSegments(texts.middle()).toStdString(), "0 unmatched B\\nX\\nB\\n\n");
  EXPECT_EQ(ranges[1], (TextRange{0, 6}));
}
