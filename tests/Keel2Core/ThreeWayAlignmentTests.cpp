/*
 * Checks the step that brings three texts into line: segment runs are matched by position,
 * renumbered from 0, and given one type shared by left, middle and right. Some tests drive
 * ThreeAttributedStrings directly, others call alignThreeTexts for the whole path. A run carries
 * its index and type as an attribute, and a placeholder is a lone newline with the empty-segment
 * attribute on top, so the characters alone do not tell it from a blank line. The last test reads
 * a merge result through its provider interface.
 */
#include "Keel2Core/compare/Keel2Segment.h"
#include "Keel2Core/compare/SegmentAttributes.h"
#include "Keel2Core/merge/MergeToolAttributedStrings.h"
#include "Keel2Core/merge/ThreeAttributedStrings.h"

#include <gtest/gtest.h>

using namespace vantry;
using platform::AttributedString;
using platform::TextRange;

namespace {

// One run: its text (nullptr for a placeholder "\n"), index and type.
struct PieceRun {
  const char* text;
  std::int64_t index;
  SegmentType type;
};

AttributedString textOf(const std::vector<PieceRun>& runs) {
  AttributedString result;
  for (const PieceRun& run : runs) {
    AttributedString piece(run.text ? QString::fromUtf8(run.text) : QStringLiteral("\n"));
    // The attribute has to cover the whole piece, since the run's extent is read back from it.
    // Type and emptiness are set apart from each other, so a placeholder can have whatever type a
    // case needs.
    piece.addAttribute(keel2SegmentKey(), Keel2Segment::make(run.index, run.type), {0, piece.length()});
    if (!run.text) addEmptySegmentAttribute(piece, QStringLiteral("test"), {0, piece.length()});
    result.append(piece);
  }
  return result;
}

std::vector<std::pair<std::int64_t, SegmentType>> describe(const AttributedString& text) {
  std::vector<std::pair<std::int64_t, SegmentType>> result;
  // A text that yields no list is read as having no runs, which then fails the comparison instead
  // of the access. value_or returns a list of its own that the loop keeps alive.
  for (const SegmentAndRange& entry : segmentsAndRanges(text).value_or(std::vector<SegmentAndRange>{})) {
    result.emplace_back(entry.first->index(), entry.first->type());
  }
  return result;
}

}  // namespace

TEST(ThreeWayAlignment, RenumbersByRunPositionAndKeepsInputs) {
  // The indexes disagree on purpose: the first runs carry 5, 5 and 0, the second runs 6, 1 and 6.
  // Only the position counts, so they must become 0 and 1 in all three texts.
  const AttributedString left = textOf({{"a\n", 5, SegmentType::context}, {"b\n", 6, SegmentType::context}});
  const AttributedString middle =
      textOf({{"a\n", 5, SegmentType::context}, {"b\n", 1, SegmentType::context}});
  const AttributedString right = textOf({{"a\n", 0, SegmentType::context}, {"b\n", 6, SegmentType::context}});
  const AttributedString leftCopy = left;
  ThreeAttributedStrings texts(left, middle, right, std::nullopt, std::nullopt, false);
  // The first run on the right already has index 0. Renumbering must leave that segment object in
  // place, which the pointer comparison below checks.
  const std::shared_ptr<const Keel2Segment> kept = texts.rhsSegmentsAndRanges()[0].first;
  texts.renumberSegments();
  using Described = std::vector<std::pair<std::int64_t, SegmentType>>;
  const Described expected = {{0, SegmentType::context}, {1, SegmentType::context}};
  EXPECT_EQ(describe(texts.lhs()), expected);
  EXPECT_EQ(describe(texts.middle()), expected);
  EXPECT_EQ(describe(texts.rhs()), expected);
  EXPECT_EQ(texts.rhsSegmentsAndRanges()[0].first, kept);
  // The caller's text must not change when the object renumbers its own.
  EXPECT_TRUE(left == leftCopy);
  // No markers were passed in, so this is the length used by default.
  EXPECT_EQ(texts.conflictMarkers().length, 7);

  // Empty inputs still give three texts that can be dereferenced.
  const AttributedStringTriple empty = alignThreeTexts(AttributedString(), AttributedString(),
                                                       AttributedString(), std::nullopt, std::nullopt, false);
  EXPECT_TRUE(empty.left->isEmpty() && empty.middle->isEmpty() && empty.right->isEmpty());
}

TEST(ThreeWayAlignment, RunsOfUnequalCountAreNotReadPastTheirEnd) {
  const AttributedString left = textOf({{"a\n", 3, SegmentType::context}, {"b\n", 4, SegmentType::context}});
  const AttributedString middle = textOf({{"a\n", 3, SegmentType::context}});
  // Left and right have two runs and the middle has one, so there is no middle run to pair with
  // "b\n". The middle must keep its single run and the left its full text.
  const AttributedStringTriple aligned =
      alignThreeTexts(left, middle, left, std::nullopt, std::nullopt, false);
  EXPECT_EQ(describe(*aligned.middle).size(), 1u);
  EXPECT_EQ(aligned.left->string(), QStringLiteral("a\nb\n"));
}

TEST(ThreeWayAlignment, ClassifiesEveryTriple) {
  struct Case {
    const char* name;
    PieceRun left;
    PieceRun middle;
    PieceRun right;
    SegmentType expected;
  };
  const auto u = SegmentType::unmatched;
  // The order of the rules matters. A middle run that is a conflict or context keeps its type
  // whatever the texts are; next, a middle placeholder makes a removal, and a placeholder on a
  // side makes an insertion. Only then do the texts count: one matching side gives a modification,
  // none gives unmatched. Line ends are ignored here, so "a" matches "a\n", and so do the composed
  // and decomposed forms of an accented letter.
  const std::vector<Case> cases = {
      {"conflict stays",
       {"x\n", 0, u},
       {"y\n", 0, SegmentType::conflict},
       {"z\n", 0, u},
       SegmentType::conflict},
      {"context stays", {"x\n", 0, u}, {"y\n", 0, SegmentType::context}, {"z\n", 0, u}, SegmentType::context},
      {"middle placeholder",
       {"a\n", 0, u},
       {nullptr, 0, SegmentType::insertion},
       {"b\n", 0, u},
       SegmentType::removal},
      {"one side empty", {"a\n", 0, u}, {"a\n", 0, u}, {nullptr, 0, u}, SegmentType::insertion},
      {"line ends do not count", {"a", 0, u}, {"a\n", 0, u}, {"b\n", 0, u}, SegmentType::modification},
      {"right side matches", {"b\n", 0, u}, {"c\n", 0, u}, {"c\n", 0, u}, SegmentType::modification},
      {"neither side", {"b\n", 0, u}, {"a\n", 0, u}, {"c\n", 0, u}, SegmentType::unmatched},
      {"canonically equal",
       {"e\xCC\x81\n", 0, u},
       {"\xC3\xA9\n", 0, u},
       {"x\n", 0, u},
       SegmentType::modification},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const AttributedStringTriple aligned = alignThreeTexts(
        textOf({c.left}), textOf({c.middle}), textOf({c.right}), std::nullopt, std::nullopt, false);
    // All three texts must end up with the same type, even where the sides came in as unmatched
    // and the middle did not.
    const std::vector<std::pair<std::int64_t, SegmentType>> expected = {{0, c.expected}};
    EXPECT_EQ(describe(*aligned.left), expected);
    EXPECT_EQ(describe(*aligned.middle), expected);
    EXPECT_EQ(describe(*aligned.right), expected);
  }
}

TEST(ThreeWayAlignment, ReclassifiesRangesByUntrimmedTexts) {
  struct Case {
    const char* name;
    PieceRun left;
    PieceRun middle;
    PieceRun right;
    SegmentType expected;
    // The value reclassify returns: false when no type could be derived and the runs stay
    // unmatched.
    bool typed;
  };
  const auto u = SegmentType::unmatched;
  // Unlike in the alignment above, line ends count. The left "x" differs from "x\n" while the
  // right is equal, which makes a modification; with line ends ignored, all three would be equal
  // and the result would be context.
  const std::vector<Case> cases = {
      {"all equal", {"x\n", 2, u}, {"x\n", 2, u}, {"x\n", 2, u}, SegmentType::context, true},
      {"middle placeholder", {"x\n", 2, u}, {nullptr, 2, u}, {"x\n", 2, u}, SegmentType::removal, true},
      {"nothing matches", {"y\n", 2, u}, {"x\n", 2, u}, {"z\n", 2, u}, SegmentType::unmatched, false},
      {"untrimmed left", {"x", 2, u}, {"x\n", 2, u}, {"x\n", 2, u}, SegmentType::modification, true},
      {"left equal, right empty",
       {"x\n", 2, u},
       {"x\n", 2, u},
       {nullptr, 2, u},
       SegmentType::insertion,
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ThreeAttributedStrings texts(textOf({c.left}), textOf({c.middle}), textOf({c.right}), std::nullopt,
                                 std::nullopt, false);
    // Each range is measured on its own text, because a placeholder is one character long and
    // "x\n" is two.
    const TextRange l{0, texts.lhs().length()};
    const TextRange m{0, texts.middle().length()};
    const TextRange r{0, texts.rhs().length()};
    EXPECT_EQ(texts.reclassify(l, m, r), c.typed);
    // The runs came in with index 2 and are expected at 0, also in the case that returns false. A
    // false result therefore does not mean that the texts are as they were passed in.
    const std::vector<std::pair<std::int64_t, SegmentType>> expected = {{0, c.expected}};
    EXPECT_EQ(describe(texts.lhs()), expected);
    EXPECT_EQ(describe(texts.middle()), expected);
    EXPECT_EQ(describe(texts.rhs()), expected);
  }
  ThreeAttributedStrings texts(textOf({{"x\n", 0, u}}), textOf({{"x\n", 0, u}}), textOf({{"x\n", 0, u}}),
                               std::nullopt, std::nullopt, false);
  // The middle range starts at 1 and is 9 long, but the text has only two characters. Such a range
  // is refused with false.
  EXPECT_FALSE(texts.reclassify({0, 2}, {1, 9}, {0, 2}));
}

TEST(ThreeWayMergeResult, ReadsThroughTheProviderAndCopiesShareTexts) {
  MergeToolAttributedStrings result;
  result.left = std::make_shared<const AttributedString>(QStringLiteral("l\n"));
  result.middle = std::make_shared<const AttributedString>(QStringLiteral("m\n"));
  result.right = std::make_shared<const AttributedString>(QStringLiteral("r\n"));
  result.conflicts = 3;
  result.preexistingConflictMarkers = true;
  result.encoding = Encoding::attribute(QStringLiteral("SHIFT_JIS"));
  const Keel2AttributedStringsProvider& provider = result;
  // These compare pointers: the provider hands out the stored text itself, not an equal copy.
  EXPECT_EQ(provider.leftAttributedString(), result.left);
  EXPECT_EQ(provider.middleAttributedString(), result.middle);
  EXPECT_EQ(provider.rightAttributedString(), result.right);
  EXPECT_EQ(provider.conflictCount(), 3);
  EXPECT_TRUE(provider.hasMiddleContent());
  EXPECT_TRUE(provider.hasPreexistingConflictMarkers());
  EXPECT_EQ(provider.outputEncoding(), Encoding::attribute(QStringLiteral("SHIFT_JIS")));

  MergeToolAttributedStrings copy = result;
  copy.hasOutOfPlaceConflict = true;
  EXPECT_FALSE(result.hasOutOfPlaceConflict);
  // Copying duplicates the flags but shares the texts, so setting a flag on the copy leaves the
  // first result alone while both point to one middle text.
  EXPECT_EQ(copy.middle, result.middle);
}
