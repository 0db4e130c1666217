/*
 * Tests how blocks that a two-way comparison marks as modified are split again line by line,
 * through resplit on hand-built texts and through compareTexts on plain ones. resplit changes a
 * left and a right text together and in place. Lines found on one side only get a placeholder on
 * the other, which keeps the numbering of both sides equal. Blocks beyond the size limits must
 * stay as they were.
 */
#include "CompareTestSupport.h"

#include "Keel2Core/compare/LineAlignment.h"
#include "Keel2Core/compare/Resplit.h"
#include "Keel2Core/compare/SegmentPair.h"
#include "Keel2Core/compare/TwoWayComparison.h"
#include "Utilities/AttributeSequence.h"

#include <gtest/gtest.h>

namespace vantry {
namespace {

using platform::AttributedString;
using platform::TextRange;
using test::describeSegments;

// The numbers start at first and rise by step, so a text can be given gaps in its numbering for
// renumberSegments to close.
AttributedString runs(const std::vector<std::pair<SegmentType, QString>>& pieces, std::int64_t first = 0,
                      std::int64_t step = 1) {
  AttributedString text;
  std::int64_t index = first;
  for (const auto& [type, piece] : pieces) {
    text.append(AttributedString(piece, {{keel2SegmentKey(), Keel2Segment::make(index, type)}}));
    index += step;
  }
  return text;
}

TEST(Resplit, RenumberSegments) {
  AttributedString unsegmented(QStringLiteral("abc"));
  renumberSegments(unsegmented);
  EXPECT_TRUE(valuesAndRanges(unsegmented, keel2SegmentKey()).empty());

  AttributedString text = runs({{SegmentType::context, QStringLiteral("a\n")},
                                {SegmentType::insertion, QStringLiteral("b\n")},
                                {SegmentType::context, QStringLiteral("c\n")},
                                {SegmentType::context, QStringLiteral("d\n")}},
                               5, 2);
  // The numbers 5, 7, 9 and 11 become 0, 1 and 2: the two context runs at the end take one number
  // and so read as a single run.
  renumberSegments(text);
  EXPECT_EQ(describeSegments(text), QStringLiteral("0 context a\\n\n1 insertion b\\n\n2 context c\\nd\\n\n"));
}

TEST(Resplit, RealignsBlocksWithDifferentLineCounts) {
  // Two lines against three: the block is aligned line by line; two against
  // two is left alone.
  const auto result = compareTexts(
      QStringLiteral("head\nint a = 1;\nint b = 2;\ntail\nx\ny\nend\n"),
      QStringLiteral("head\nint a = 1;\nint c = 3;\nint b = 2;\ntail\nX\nY\nend\n"), false, false, true);
  ASSERT_TRUE(result);
  // The line int c exists only on the right, so the left shows a placeholder under the same number
  // 1. The lines around it turn out equal and join the context: int a goes with head, int b with
  // tail.
  EXPECT_EQ(describeSegments(*result->left),
            QStringLiteral(
                "0 context head\\nint a = 1;\\n\n1 insertion [empty] \\n\n2 context int b = 2;\\ntail\\n\n"
                "3 modification x\\ny\\n\n4 context end\\n\n"));
  EXPECT_EQ(describeSegments(*result->right),
            QStringLiteral(
                "0 context head\\nint a = 1;\\n\n1 insertion int c = 3;\\n\n2 context int b = 2;\\ntail\\n\n"
                "3 modification X\\nY\\n\n4 context end\\n\n"));
}

TEST(Resplit, ShortNeighboursAreRejoined) {
  struct Case {
    const char* name;
    QString removed;
    QString inserted;
    const char* expectedLeft;
    const char* expectedRight;
  };
  // In the first row xx and yy share one number as a modification, so the runs end at number 4. In
  // the second the removal and the insertion keep a number each, with a placeholder opposite, and
  // the runs end at 5.
  const std::vector<Case> cases{
      {"short lines become one modification though they share nothing", QStringLiteral("xx"),
       QStringLiteral("yy"),
       "0 context a\\n\n1 modification xx\\n\n2 context keep\\n\n3 insertion [empty] \\n\n4 context z\\n\n",
       "0 context a\\n\n1 modification yy\\n\n2 context keep\\n\n3 insertion extra\\n\n4 context z\\n\n"},
      {"long lines with nothing in common stay apart", QStringLiteral("xxxxxxxxxxxx"),
       QStringLiteral("yyyyyyyyyyyy"),
       "0 context a\\n\n1 removal xxxxxxxxxxxx\\n\n2 insertion [empty] \\n\n3 context keep\\n\n"
       "4 insertion [empty] \\n\n5 context z\\n\n",
       "0 context a\\n\n1 removal [empty] \\n\n2 insertion yyyyyyyyyyyy\\n\n3 context keep\\n\n"
       "4 insertion extra\\n\n5 context z\\n\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AttributedString left = runs({{SegmentType::context, QStringLiteral("a\n")},
                                  {SegmentType::modification, c.removed + QStringLiteral("\nkeep\n")},
                                  {SegmentType::context, QStringLiteral("z\n")}});
    // The extra line makes the block two lines against three; a block with equal counts would be
    // left alone, as the test above shows.
    AttributedString right =
        runs({{SegmentType::context, QStringLiteral("a\n")},
              {SegmentType::modification, c.inserted + QStringLiteral("\nkeep\nextra\n")},
              {SegmentType::context, QStringLiteral("z\n")}});
    resplit(left, right);
    EXPECT_EQ(describeSegments(left), QString::fromUtf8(c.expectedLeft));
    EXPECT_EQ(describeSegments(right), QString::fromUtf8(c.expectedRight));
  }
}

TEST(Resplit, RestitchPartner) {
  const AttributedString text = runs({{SegmentType::insertion, QStringLiteral("1\n2\n3\n")},
                                      {SegmentType::context, QStringLiteral("c\nd\n")},
                                      {SegmentType::removal, QStringLiteral("r\n")}});
  // Three inserted lines, two context lines, one removed line: 3 - 1 = 2.
  const auto partner = restitchPartner(text, SegmentType::removal, 0, 3);
  ASSERT_TRUE(partner);
  EXPECT_EQ(partner->first, 2);
  EXPECT_EQ(partner->second, (TextRange{10, 2}));
  // With 2 instead of 3 the sum gives 2 - 1 = 1, which does not match the two context lines, so
  // there is no partner.
  EXPECT_FALSE(restitchPartner(text, SegmentType::removal, 0, 2));
  EXPECT_FALSE(restitchPartner(text, SegmentType::insertion, 5, 1));
}

TEST(Resplit, OversizedBlocksKeepThePlainLineDiff) {
  const auto lines = [](qsizetype count, const char* line) {
    return QString::fromLatin1(line).repeated(count);
  };
  const auto longLine = [](qsizetype length, char16_t unit) { return QString(length, unit) + u'\n'; };
  // Besides the lines of one side, the products of both sides are limited: 1001 × 1000 = 1,001,000
  // line pairs are refused, and so are about 15,000 × 15,000 character pairs. In the last row the
  // 5,000 characters after the last line feed are left out, which gives about 15,000 × 13,000
  // pairs; counted in, they would make it 15,000 × 18,000, more than the refused row.
  const struct {
    const char* name;
    QString left;
    QString right;
    bool alignable;
  } cases[] = {
      {"too many lines on a side", lines(kMaximumAlignedLinesPerSide + 1, "x\n"), lines(3, "y\n"), false},
      {"a few lines", lines(10, "x\n"), lines(3, "y\n"), true},
      {"too many line pairs", lines(1001, "x\n"), lines(1000, "y\n"), false},
      {"too many character pairs", longLine(15'000, u'a'), longLine(15'000, u'b'), false},
      {"text after the last line feed is no line", longLine(15'000, u'a'),
       longLine(13'000, u'b') + QString(5'000, u'c'), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(isAlignable(c.left, c.right), c.alignable);
  }
  QString big;
  // The loop includes the limit itself, so the text has one line more than a side may have. That
  // alone must give no replacements, though the other side has a single line.
  for (qsizetype line = 0; line <= kMaximumAlignedLinesPerSide; ++line) big += QStringLiteral("line\n");
  const std::vector<ResplitBlock> bigBlocks{{{0, big.size()}, big, kMaximumAlignedLinesPerSide + 1}};
  const std::vector<ResplitBlock> smallBlocks{{{0, 2}, QStringLiteral("y\n"), 1}};
  EXPECT_TRUE(computeReplacements(bigBlocks, smallBlocks).empty());
  EXPECT_EQ(computeReplacements(smallBlocks, {{{0, 4}, QStringLiteral("y\nz\n"), 2}}).size(), 1u);
}

TEST(Resplit, HugeReplacedBlockStaysOneModification) {
  QString left;
  QString right;
  // The right side gets a line only for even numbers, so 2500 lines stand against 1250. With
  // different counts a smaller block would be aligned line by line; at 2500 × 1250 = 3,125,000
  // line pairs this one stays whole.
  for (int line = 0; line < 2500; ++line) {
    left += QStringLiteral("old line %1 of the first version\n").arg(line);
    if (line % 2 == 0) right += QStringLiteral("new text %1 written again\n").arg(line);
  }
  const auto result = compareTexts(left, right, false, false, true);
  ASSERT_TRUE(result);
  const auto segments = segmentsAndRanges(*result->left);
  ASSERT_EQ(segments->size(), 1u);
  EXPECT_EQ(segments->front().first->type(), SegmentType::modification);
  // Its word marks are left out like those of over-long lines.
  const auto marks = SegmentPair{segments->front().first,
                                 segments->front().second,
                                 left,
                                 false,
                                 segments->front().first,
                                 {0, right.size()},
                                 right,
                                 false,
                                 false}
                         .computeMiniDiffs(false);
  ASSERT_TRUE(marks);
  EXPECT_TRUE(marks->first.empty() && marks->second.empty());
}

// Segment types and texts in order, neighbours of one type taken together.
std::vector<std::pair<QString, QString>> typedTexts(const std::vector<AttributedString>& texts) {
  // Numbers are left out because each small text counts from 0. Neighbours are joined across the
  // borders of the texts as well: the z line of one block and the a line of the next are both
  // context and become one entry, whether they come from one text or from two.
  std::vector<std::pair<QString, QString>> result;
  for (const AttributedString& text : texts) {
    for (const auto& [segment, range] : segmentsAndRanges(text).value_or(std::vector<SegmentAndRange>{})) {
      const QString type = segmentTypeName(segment->type());
      const QString piece = text.substring(range).value_or(QString());
      if (!result.empty() && result.back().first == type) {
        result.back().second += piece;
      } else {
        result.emplace_back(type, piece);
      }
    }
  }
  return result;
}

// A large text of many blocks comes out as its blocks do one at a time.
TEST(Resplit, LargeTextsComeOutAsTheirBlocks) {
  constexpr int kBlocks = 800;
  AttributedString bigLeft;
  AttributedString bigRight;
  std::vector<AttributedString> lefts;
  std::vector<AttributedString> rights;
  for (int block = 0; block < kBlocks; ++block) {
    const QString n = QString::number(block);
    const auto side = [&](const QString& modified) {
      return runs({{SegmentType::context, QStringLiteral("a ") + n + QStringLiteral("\n")},
                   {SegmentType::modification, modified},
                   {SegmentType::context, QStringLiteral("z ") + n + QStringLiteral("\n")}});
    };
    AttributedString left =
        side(QStringLiteral("int value = ") + n + QStringLiteral(";\nkeep ") + n + QStringLiteral("\n"));
    AttributedString right = side(QStringLiteral("int value = ") + n + QStringLiteral(" + 1;\nnew ") + n +
                                  QStringLiteral("\nkeep ") + n + QStringLiteral("\n"));
    // The big texts must be extended first: resplit changes the block in place, and the block is
    // then moved away.
    bigLeft.append(left);
    bigRight.append(right);
    resplit(left, right);
    lefts.push_back(std::move(left));
    rights.push_back(std::move(right));
  }
  // A block with a three-digit number has 38 characters on the left and 50 on the right. The 800
  // blocks, a little shorter for small numbers, come to 69,410, above the 65,536 asked for; 700
  // would fall short.
  ASSERT_GE(bigLeft.length() + bigRight.length(), 64 * 1024);
  resplit(bigLeft, bigRight);
  EXPECT_EQ(typedTexts({bigLeft}), typedTexts(lefts));
  EXPECT_EQ(typedTexts({bigRight}), typedTexts(rights));
}

}  // namespace
}  // namespace vantry
