/*
 * Checks the word marks inside a pair of segments, the pairing of runs from two texts, and
 * look-ups across three texts. The refinement tests mostly build one pair by hand and read the
 * changed ranges of each side from computeMiniDiffs. The later ones take texts from compareTexts
 * or numbered runs, wrap them in shared strings and let the pair or triple object match runs by
 * position. Ranges are places in the shown text, so a segment's location is added and a restored
 * CR LF counts as one character.
 */
#include "CompareTestSupport.h"

#include "Keel2Core/compare/AttributedStringPair.h"
#include "Keel2Core/compare/AttributedStringTriple.h"
#include "Keel2Core/compare/TwoWayComparison.h"
#include "platform/CancellationToken.h"

#include <gtest/gtest.h>

namespace vantry {
namespace {

using platform::AttributedString;
using platform::TextRange;
using Ranges = std::vector<TextRange>;

// Both sides share one modification segment with index 0, and B is never a placeholder. The range
// lengths come from the texts as given, so a CR LF counts as two there. Locations other than 0
// show whether the resulting marks are shifted to the segment's place.
SegmentPair pair(const QString& a, const QString& b, bool highlightsNewlines = false, qsizetype locationA = 0,
                 qsizetype locationB = 0, bool emptyA = false) {
  const auto segment = Keel2Segment::make(0, SegmentType::modification);
  return {segment, {locationA, a.size()}, a, emptyA, segment, {locationB, b.size()}, b,
          false,   highlightsNewlines};
}

TEST(WordRefinement, MiniDiffs) {
  struct Case {
    const char* name;
    SegmentPair pair;
    bool marksWholeLines;
    Ranges a;
    Ranges b;
  };
  // Marks are offsets within the segment plus its location: the changed b starts 2 units into a
  // segment at 10, hence {12, 1}. In the last case the emoji and the combined letter take 2 code
  // units each and the space 1, so the word starts at 5, though just 3 characters precede it.
  // Lines past the shorter side get no range, even when whole lines are marked.
  const std::vector<Case> cases{
      {"equal texts", pair(QStringLiteral("a\n"), QStringLiteral("a\n")), true, {}, {}},
      {"a placeholder against a real side",
       pair(QStringLiteral("\n"), QStringLiteral("b\n"), false, 0, 0, true),
       true,
       {},
       {}},
      {"the changed second lines, at their places in the shown texts",
       pair(QStringLiteral("a\nb\n"), QStringLiteral("a\nc\n"), false, 10, 20),
       false,
       {{12, 1}},
       {{22, 1}}},
      {"a line only in B is marked whole with marksWholeLines",
       pair(QStringLiteral("a\nx\n"), QStringLiteral("a\ny\nz\n")),
       true,
       {{2, 1}},
       {{2, 1}}},
      {"lines beyond the shorter side are not compared",
       pair(QStringLiteral("a\n"), QStringLiteral("a\nz\n")),
       true,
       {},
       {}},
      {"a last line without terminator keeps its last character",
       pair(QStringLiteral("p\nold"), QStringLiteral("p\nnew")),
       false,
       {{2, 3}},
       {{2, 3}}},
      {"a change in the last character of a last line without terminator",
       pair(QStringLiteral("abc"), QStringLiteral("abd")),
       true,
       {{0, 3}},
       {{0, 3}}},
      {"word positions are characters mapped to UTF-16: emoji and combining marks before the change",
       pair(QString::fromUtf8("\U0001F600e\u0301 cat\n"), QString::fromUtf8("\U0001F600e\u0301 dog\n")),
       false,
       {{5, 3}},
       {{5, 3}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto result = c.pair.computeMiniDiffs(c.marksWholeLines);
    // No difference is still a result, with two empty lists. A missing result is kept for a
    // cancelled computation, so the two must not be confused.
    ASSERT_TRUE(result);
    EXPECT_EQ(result->first, c.a);
    EXPECT_EQ(result->second, c.b);
  }
}

TEST(WordRefinement, LineEndingOnlyChangeIsMarkedWholeOnA) {
  // Shown texts both "x\n"; A's ending was CR LF.
  const auto result = pair(QStringLiteral("x\r\n"), QStringLiteral("x\n"), false).computeMiniDiffs(true);
  ASSERT_TRUE(result);
  // The mark covers the x and leaves out the line ending, although the ending is what differs.
  EXPECT_EQ(result->first, (Ranges{{0, 1}}));
}

TEST(WordRefinement, RestoredCrLfCountsAsOneShownCharacter) {
  // With highlighted newlines the texts carry CR LF; the shown text has LF.
  const auto result =
      pair(QStringLiteral("one\r\ntwo a\r\n"), QStringLiteral("one\r\ntwo b\r\n"), true, 100, 200)
          .computeMiniDiffs(false);
  ASSERT_TRUE(result);
  // The first line counts as 4 shown characters and "two " as 4 more, so the mark is at 100 + 8.
  // Counting the CR as well would put it at 109.
  EXPECT_EQ(result->first, (Ranges{{108, 1}}));
  EXPECT_EQ(result->second, (Ranges{{208, 1}}));
}

// Words compared on either side of the bound: a pair with a line beyond it,
// counted in characters, is one changed run a side (its compared line,
// placed in the shown texts), one at or below it gets its word marks.
TEST(WordRefinement, LinesBeyondTheBoundAreOneChangedRun) {
  constexpr qsizetype kBound = kMaximumRefinedLineCharacters;
  // `count` characters of `unit` ending in a word that differs per side.
  const auto line = [](qsizetype count, const QString& unit, const char* word) {
    QString text;
    for (qsizetype i = 0; i < count - 4; ++i) text += unit;
    return text + QLatin1Char(' ') + QLatin1String(word);
  };
  const QString decomposed = QString::fromUtf8("e\u0301");
  const QString marked = QString::fromUtf8("e\u0301\u0323");
  struct Case {
    const char* name;
    SegmentPair pair;
    Ranges a;
    Ranges b;
  };
  const QString atBound = line(kBound, QStringLiteral("x"), "old");
  const QString beyond = line(kBound + 1, QStringLiteral("x"), "old");
  // Below the bound the word starts after count - 4 units and a space, so its offset is kBound - 3
  // for single-unit characters and 3 * (kBound - 4) + 1 for three-unit ones. One overlong side is
  // enough to mark both lines whole: "short" becomes {15, 5}, from location 10 plus the 5
  // characters of "same" and its newline. With highlighted newlines the whole-line mark also takes
  // in the line ending, hence kBound + 2 for a line of kBound + 1. An empty line yields a range of
  // length 0, not an absent one.
  const std::vector<Case> cases{
      {"at the bound the words are compared",
       pair(atBound + u'\n', line(kBound, QStringLiteral("x"), "new") + u'\n'),
       {{kBound - 3, 3}},
       {{kBound - 3, 3}}},
      {"one character beyond on side A",
       pair(beyond + u'\n', line(kBound, QStringLiteral("x"), "new") + u'\n'),
       {{0, kBound + 1}},
       {{0, kBound}}},
      {"beyond on side B only, after an unchanged line and at the runs' places",
       pair(QStringLiteral("same\nshort\n"), QStringLiteral("same\n") + beyond + u'\n', false, 10, 20),
       {{15, 5}},
       {{25, kBound + 1}}},
      {"two code units a character: at the bound in characters",
       pair(line(kBound, decomposed, "old") + u'\n', line(kBound, decomposed, "new") + u'\n'),
       {{2 * (kBound - 4) + 1, 3}},
       {{2 * (kBound - 4) + 1, 3}}},
      {"three code units a character: at the bound in characters",
       pair(line(kBound, marked, "old") + u'\n', line(kBound, marked, "new") + u'\n'),
       {{3 * (kBound - 4) + 1, 3}},
       {{3 * (kBound - 4) + 1, 3}}},
      {"three code units a character, one beyond",
       pair(line(kBound + 1, marked, "old") + u'\n', line(kBound, marked, "new") + u'\n'),
       {{0, 3 * (kBound - 3) + 4}},
       {{0, 3 * (kBound - 4) + 4}}},
      {"a restored CR LF before the long line is one shown character",
       pair(QStringLiteral("a\r\n") + beyond + QStringLiteral("\r\n"),
            QStringLiteral("a\r\n") + atBound + QStringLiteral("\r\n"), true),
       {{2, kBound + 2}},
       {{2, kBound + 1}}},
      {"an empty line against a long one marks where the change sits",
       pair(QStringLiteral("\n"), beyond + u'\n'),
       {{0, 0}},
       {{0, kBound + 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Whole-line marking is off, so a range over a full line here comes from the length bound and
    // not from the flag.
    const auto result = c.pair.computeMiniDiffs(false);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->first, c.a);
    EXPECT_EQ(result->second, c.b);
  }
}

// A comparison of files holding one long line among short ones: the texts
// keep every character and line ending, the long line pair is one
// modification, and its marks cover each side's line.
TEST(WordRefinement, ALongLinePairComparesWhole) {
  QString longLine;
  for (int i = 0; longLine.size() < 200'000; ++i) longLine += QStringLiteral("word%1 ").arg(i % 97);
  QString changed = longLine;
  // Five characters replace five, so both long lines keep the same length and the change sits near
  // the middle, far from either end.
  changed.replace(100'000, 5, QStringLiteral("other"));
  const QString left = QStringLiteral("head\r\n") + longLine + QStringLiteral("\r\ntail\n");
  const QString right = QStringLiteral("head\r\n") + changed + QStringLiteral("\r\ntail\n");
  const auto result = compareTexts(left, right, false, true, true);
  ASSERT_TRUE(result);
  EXPECT_EQ(test::restoredText(*result->left), left);
  EXPECT_EQ(test::restoredText(*result->right), right);
  // Newlines are not highlighted here, so the marks checked below end before the line ending and
  // have exactly the length of the long line.
  const AttributedStringPair texts{std::make_shared<AttributedString>(*result->left),
                                   std::make_shared<AttributedString>(*result->right), false};
  std::vector<SegmentType> types;
  for (const SegmentPair& segments : texts.segmentPairs()) {
    types.push_back(segments.type());
    if (segments.type() != SegmentType::modification) continue;
    const auto ranges = segments.computeMiniDiffs(false);
    ASSERT_TRUE(ranges);
    EXPECT_EQ(ranges->first, (Ranges{{segments.rangeA().location, longLine.size()}}));
    EXPECT_EQ(ranges->second, (Ranges{{segments.rangeB().location, changed.size()}}));
  }
  // The list also proves that the checks inside the loop ran, and ran once; without it, a
  // comparison yielding no modification would pass them unnoticed.
  EXPECT_EQ(types, (std::vector<SegmentType>{SegmentType::context, SegmentType::modification,
                                             SegmentType::context}));
}

TEST(WordRefinement, CancelledCallerGetsNothing) {
  platform::CancellationToken token;
  token.cancel();
  // The scope makes the token the one the calls below consult. The token is declared first so that
  // it outlives the scope that refers to it.
  const platform::CancellationToken::Scope scope(token);
  EXPECT_FALSE(pair(QStringLiteral("a\n"), QStringLiteral("b\n")).computeMiniDiffs(false));
  // Equal texts would score 1, so a 0 can also mean that the caller was cancelled.
  EXPECT_EQ(longestCommonRunSimilarity(u"abcd", u"abcd"), 0);
}

TEST(WordRefinement, Similarity) {
  // The longest shared run is "bc", 2 characters out of 4. An empty side scores 0, so the ratio
  // needs no special care from callers.
  EXPECT_DOUBLE_EQ(longestCommonRunSimilarity(u"abcd", u"xbcz"), 0.5);
  EXPECT_DOUBLE_EQ(longestCommonRunSimilarity(u"abcd", u""), 0);
  EXPECT_DOUBLE_EQ(longestCommonRunSimilarity(u"same", u"same"), 1);
  const auto lines = splitIntoLinesKeepingTerminators(u"a\r\nb\rc\nd");
  // CR LF, a lone CR and a lone LF each end a line, and the unterminated rest counts as a fourth.
  // CR LF must stay together, or the count would be 5.
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], u"a\r\n");
  EXPECT_EQ(lines[3], u"d");
}

TEST(SegmentPairs, PairsByPositionAndRestoresNewlines) {
  const auto result = compareTexts(QStringLiteral("x\r\ny\n"), QStringLiteral("x\r\nz\n"), false, true, true);
  ASSERT_TRUE(result);
  AttributedStringPair texts{std::make_shared<AttributedString>(*result->left),
                             std::make_shared<AttributedString>(*result->right), true};
  const auto pairs = texts.segmentPairs();
  ASSERT_EQ(pairs.size(), 2u);
  EXPECT_EQ(pairs[0].textA(), QStringLiteral("x\r\n"));
  EXPECT_EQ(pairs[1].type(), SegmentType::modification);
  // Pairs are built afresh on each call, so changing the flag affects the next call while the list
  // already taken keeps its CR LF text.
  texts.highlightsNewlines = false;
  EXPECT_EQ(texts.segmentPairs()[0].textA(), QStringLiteral("x\n"));

  // A value under the segment key that is not a segment gives no pairs.
  texts.a->addAttribute(keel2SegmentKey(), platform::AttributeValue::make(1), {0, 1});
  EXPECT_TRUE(texts.segmentPairs().empty());

  // Runs pair by position up to the shorter list.
  AttributedStringPair uneven{std::make_shared<AttributedString>(test::numberedText(5)),
                              std::make_shared<AttributedString>(test::numberedText(3, {}, {1})), false};
  const auto unevenPairs = uneven.segmentPairs();
  ASSERT_EQ(unevenPairs.size(), 3u);
  // The placeholder in the middle of B keeps its position and is paired with A's second run;
  // skipping it would shift the later pairs.
  EXPECT_TRUE(unevenPairs[1].isTextBEmpty());
}

// Large texts have their sides read at once; each pair still holds both
// sides' runs of its number, in order.
TEST(SegmentPairs, LargeTextsPairEveryRunInOrder) {
  QString left;
  QString right;
  for (int line = 0; line < 6000; ++line) {
    left += QStringLiteral("line %1\n").arg(line);
    right +=
        QStringLiteral("line %1%2\n").arg(line).arg(line % 7 == 0 ? QStringLiteral(" changed") : QString());
  }
  const auto result = compareTexts(left, right, false, false, true);
  ASSERT_TRUE(result);
  // Guards the premise of the test: with shorter texts the checks below could pass without
  // reaching the large-text path.
  ASSERT_GE(result->left->length() + result->right->length(), 64 * 1024);
  const AttributedStringPair texts{std::make_shared<AttributedString>(*result->left),
                                   std::make_shared<AttributedString>(*result->right), false};
  const auto pairs = texts.segmentPairs();
  ASSERT_EQ(pairs.size(), segmentsAndRanges(*texts.b)->size());
  QString joinedA;
  QString joinedB;
  for (size_t index = 0; index < pairs.size(); ++index) {
    // The position in the list must equal the number on both sides; a swapped or skipped run shows
    // up here at its first wrong place.
    ASSERT_EQ(pairs[index].segmentA()->index(), std::int64_t(index));
    ASSERT_EQ(pairs[index].segmentB()->index(), std::int64_t(index));
    EXPECT_EQ(texts.a->substring(pairs[index].rangeA()), pairs[index].textA());
    EXPECT_EQ(texts.b->substring(pairs[index].rangeB()), pairs[index].textB());
    joinedA += pairs[index].textA();
    joinedB += pairs[index].textB();
  }
  // Joining the pieces must give back the full texts, which rules out a lost, repeated or
  // overlapping run that the checks on single pairs might accept.
  EXPECT_EQ(joinedA, texts.a->string());
  EXPECT_EQ(joinedB, texts.b->string());
}

TEST(SegmentTriples, LookUps) {
  AttributedStringTriple triple{std::make_shared<AttributedString>(test::numberedText(3)),
                                std::make_shared<AttributedString>(
                                    test::numberedText(3, {SegmentType::context, SegmentType::conflict})),
                                std::make_shared<AttributedString>(test::numberedText(2))};
  // The shortest side sets the count: 3, 3 and 2 runs give two triples. A number is found just
  // when all three sides have it, so an empty right side makes number 1 fail below.
  EXPECT_EQ(triple.segmentTriples().size(), 2u);
  EXPECT_TRUE(triple.segmentTriple(1));
  AttributedStringTriple twoOfThree{triple.left, triple.middle, std::make_shared<AttributedString>()};
  EXPECT_FALSE(twoOfThree.segmentTriple(1));
  // The position is a character offset, not a segment number: offset 3 falls in the second run,
  // the conflict. An offset beyond the text gives no triple.
  const auto atMiddle = triple.segmentTripleAtCharacterIndex(3);
  ASSERT_TRUE(atMiddle);
  EXPECT_EQ(atMiddle->type(), SegmentType::conflict);
  EXPECT_FALSE(triple.segmentTripleAtCharacterIndex(99));
  // False picks the right side as the partner. The middle becomes side A of the pair, and the
  // chosen side becomes B.
  const SegmentPair withRight = atMiddle->segmentPair(false);
  EXPECT_EQ(withRight.rangeA(), atMiddle->middleRange());
  EXPECT_EQ(withRight.rangeB(), atMiddle->rightRange());
  EXPECT_FALSE(withRight.highlightsNewlines);
  // Conflict middle equal to its left text: compared with the left.
  EXPECT_EQ(atMiddle->comparisonPair().rangeB(), atMiddle->leftRange());
}

}  // namespace
}  // namespace vantry
