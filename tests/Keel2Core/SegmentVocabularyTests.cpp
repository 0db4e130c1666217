/*
 * Checks the look-ups and edits that work on segment attributes: finding a segment by position or
 * by number, listing runs, marking placeholders, filling in typed text, and coding the segment
 * types. Many inputs come from numberedText, whose segments have two characters each, so segment n
 * starts at 2n. Two tests use random texts instead and compare a result with a simpler way to get
 * it; their generators have fixed seeds, so the same texts come up each time.
 */
#include "CompareTestSupport.h"

#include "Keel2Core/compare/SegmentAttributes.h"
#include "Utilities/AttributeSequence.h"
#include "Utilities/XPCDecoder.h"
#include "Utilities/XPCEncoder.h"

#include <gtest/gtest.h>

#include <random>

namespace vantry {
namespace {

using platform::AttributedString;
using platform::TextRange;
using test::numberedText;

TEST(SegmentVocabulary, ClampedLookUpsAnswerForTheNearestCharacter) {
  const AttributedString empty;
  // An empty text has no nearest character: the segment is null, but the number still comes out as
  // 0, so 0 alone does not prove that a segment is there.
  EXPECT_EQ(segmentAt(empty, 0), nullptr);
  EXPECT_EQ(segmentIndexAt(empty, 3), 0);

  const AttributedString text = numberedText(3);
  EXPECT_EQ(segmentAt(text, -5)->index(), 0);
  EXPECT_EQ(segmentAt(text, text.length() + 10)->index(), 2);
  EXPECT_EQ(segmentIndexAt(text, 3), 1);
  // Unclamped look-ups answer nothing outside the text.
  EXPECT_EQ(keel2SegmentAt(text, -1), nullptr);
  EXPECT_EQ(keel2SegmentAt(text, text.length()), nullptr);
  EXPECT_FALSE(segmentRangeAt(text, text.length()));
  EXPECT_FALSE(isEmptySegmentAt(text, 99));
  EXPECT_EQ(*segmentRangeAt(text, 3), (TextRange{2, 2}));
}

TEST(SegmentVocabulary, SearchByNumber) {
  const AttributedString text = numberedText(10);
  for (std::int64_t index = 0; index < 10; ++index) {
    SCOPED_TRACE(index);
    EXPECT_EQ(rangeOfSegmentIndex(text, index), (TextRange{index * 2, 2}));
  }
  // A number below all others resolves to an empty range at the start, one above them to an empty
  // range at the end, here at 20. The empty text gives no range at all.
  EXPECT_EQ(rangeOfSegmentIndex(text, -1), (TextRange{0, 0}));
  EXPECT_EQ(rangeOfSegmentIndex(text, 10), (TextRange{text.length(), 0}));
  EXPECT_FALSE(rangeOfSegmentIndex(AttributedString(), 0));

  // A number that resolves to an insertion point gives the segment found there.
  const auto found = segmentAndRangeOfSegmentIndex(text, -1);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->first->index(), 0);
  EXPECT_EQ(segmentTypeOfSegmentIndex(text, -1), SegmentType::context);
  EXPECT_FALSE(isEmptySegmentOfSegmentIndex(text, 10));
}

// A coloured pane splits every segment into many runs; the search answers
// as it does for the same segments each in one run: the stretch of a number
// that is there, and for one that is not the insertion point or nothing
// where the search stops. Segments of random lengths and rising numbers with
// gaps, in random windows.
TEST(SegmentVocabulary, SearchByNumberOverSegmentsOfManyRuns) {
  const platform::AttributeKey colour(QStringLiteral("test.colour"));
  std::mt19937 random(7);
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE(round);
    AttributedString plain;
    std::vector<std::pair<std::int64_t, TextRange>> segments;
    std::int64_t number = std::int64_t(random() % 3);
    const int count = 1 + int(random() % 30);
    for (int k = 0; k < count; ++k) {
      const qsizetype length = 1 + qsizetype(random() % 12);
      segments.push_back({number, TextRange{plain.length(), length}});
      plain.append(makeSegmentRun(QString(length, QLatin1Char('a' + k % 26)), number,
                                  k % 2 ? SegmentType::conflict : SegmentType::context));
      // The next number is 1 to 3 higher, so some are skipped. After the loop, number lies above
      // the last one used, and the probes below rely on that for their upper end.
      number += 1 + std::int64_t(random() % 3);
    }
    AttributedString coloured = plain;
    // A patch has 1 to 3 characters, cut at the end of the text, while a segment has up to 12, so
    // patches can divide segments and also cross their borders.
    for (qsizetype at = 0; at < coloured.length();) {
      const qsizetype length = std::min<qsizetype>(1 + qsizetype(random() % 3), coloured.length() - at);
      coloured.addAttribute(colour, platform::AttributeValue::make(int(random() % 4)), TextRange{at, length});
      at += length;
    }
    for (const auto& [index, range] : segments) EXPECT_EQ(rangeOfSegmentIndex(coloured, index), range);
    for (int probe = 0; probe < 20; ++probe) {
      const qsizetype start = qsizetype(random() % std::uint32_t(plain.length()));
      // The + 1 lets a window reach the end of the text, and a length of 0 gives an empty window.
      // The text has at least one character, so neither modulus is 0.
      const TextRange window{start, qsizetype(random() % std::uint32_t(plain.length() - start + 1))};
      for (std::int64_t index = -1; index <= number; ++index) {
        SCOPED_TRACE(index);
        EXPECT_EQ(rangeOfSegmentIndex(coloured, index, window), rangeOfSegmentIndex(plain, index, window));
      }
    }
  }
}

TEST(SegmentVocabulary, PlaceholderWhoseMarkStartsAtTheSecondCharacter) {
  AttributedString text = numberedText(3);
  // Segment 1 covers {2, 2}, and the mark only its second character. The segment must still count
  // as a placeholder, so looking at its first character alone would not be enough.
  addEmptySegmentAttribute(text, QStringLiteral("why"), {3, 1});
  EXPECT_TRUE(isEmptySegmentOfSegmentIndex(text, 1));
  EXPECT_FALSE(isEmptySegmentOfSegmentIndex(text, 0));
  removeEmptySegmentAttribute(text, {0, text.length()});
  EXPECT_FALSE(isEmptySegmentOfSegmentIndex(text, 1));
}

TEST(SegmentVocabulary, NonContextSegmentsGiveWholeRuns) {
  const AttributedString text = numberedText(
      4, {SegmentType::context, SegmentType::insertion, SegmentType::context, SegmentType::conflict});
  // The range starts on the second character of segment 1, which is still reported with its full
  // range {2, 2}. Segment 2 lies inside too but is context and is left out.
  const auto found = nonContextSegments(text, {3, 5});
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].index, 1);
  EXPECT_EQ(found[0].type, SegmentType::insertion);
  EXPECT_EQ(found[0].range, (TextRange{2, 2}));
  EXPECT_EQ(found[1].type, SegmentType::conflict);
  EXPECT_EQ(found[1].range, (TextRange{6, 2}));
  EXPECT_TRUE(nonContextSegments(text, {50, 3}).empty());
}

TEST(SegmentVocabulary, NonContextSegmentsOfAnyRangeAreTheWholeRunsItTouches) {
  // Random texts of one- to three-character segments, some of them typed
  // text without a segment, against a look-up at every position.
  const SegmentType types[] = {SegmentType::context, SegmentType::insertion, SegmentType::removal,
                               SegmentType::conflict};
  std::mt19937 random(63);
  for (int round = 0; round < 200; ++round) {
    AttributedString text;
    const int count = int(random() % 10);
    for (int number = 0; number < count; ++number) {
      const QString characters(qsizetype(1 + random() % 3), QLatin1Char('a' + number));
      text.append(random() % 7 == 0 ? AttributedString(characters)
                                    : makeSegmentRun(characters, number, types[random() % std::size(types)]));
    }
    // The + 2 keeps the modulus above 0 for an empty text and lets the range start or end past the
    // text.
    const qsizetype start = qsizetype(random() % qsizetype(text.length() + 2));
    const TextRange range{start, qsizetype(random() % qsizetype(text.length() + 2))};
    std::vector<NonContextSegment> expected;
    const TextRange within = clampedRange(range, text.length());
    for (qsizetype position = within.location; position < within.end(); ++position) {
      TextRange found;
      // The look-up is limited by the whole text and not by the range, so found is the full run
      // even where the range cuts it.
      const auto segment = keel2SegmentAt(text, position, &found, {0, text.length()});
      if (!segment || segment->type() == SegmentType::context) continue;
      // Neighbouring positions of one run find the same range, so a run is added only at the first
      // of its positions within the range.
      if (!expected.empty() && expected.back().range == found) continue;
      expected.push_back({segment->index(), segment->type(), found});
    }
    SCOPED_TRACE(round);
    const auto found = nonContextSegments(text, range);
    ASSERT_EQ(found.size(), expected.size());
    for (size_t i = 0; i < found.size(); ++i) {
      EXPECT_EQ(found[i].index, expected[i].index);
      EXPECT_EQ(found[i].type, expected[i].type);
      EXPECT_EQ(found[i].range, expected[i].range);
    }
  }
}

TEST(SegmentVocabulary, SegmentsAndRangesNeedSegmentsOnly) {
  // An empty list is a valid answer and differs from no answer, which the foreign value below
  // causes.
  EXPECT_TRUE(segmentsAndRanges(std::vector<std::pair<platform::AttributeValue, TextRange>>{})->empty());
  AttributedString text = numberedText(2);
  // One value of another type on the second segment spoils the whole answer, and enumerateSegments
  // does not visit even the intact first segment.
  text.addAttribute(keel2SegmentKey(), platform::AttributeValue::make(QStringLiteral("no segment")), {2, 2});
  EXPECT_FALSE(segmentsAndRanges(text));
  int visited = 0;
  enumerateSegments(text, [&](SegmentType, TextRange) { ++visited; });
  EXPECT_EQ(visited, 0);
}

TEST(SegmentVocabulary, NonEmptySegmentTextsLeaveOutPlaceholders) {
  AttributedString text = numberedText(3, {}, {1});
  const auto texts = nonEmptySegmentTexts(text);
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0], QStringLiteral("x\n"));
}

TEST(SegmentVocabulary, FillMissingSegmentsGivesTypedTextTheFollowingSegment) {
  AttributedString text = numberedText(6);
  // Typing between the runs of segments 4 and 5 adds characters without a segment.
  text.replaceCharacters(TextRange{10, 0}, AttributedString(QStringLiteral("typed")));
  ASSERT_EQ(keel2SegmentAt(text, 10), nullptr);
  // Segment 4 covers {8, 2} and segment 5, pushed back by the typing, {15, 2}. The boundaries take
  // in both around the typed characters: 2 + 5 + 2 = 9.
  EXPECT_EQ(segmentBoundaries(text, {10, 5}), (TextRange{8, 9}));
  fillMissingSegments(text, {10, 5});
  EXPECT_EQ(keel2SegmentAt(text, 10)->index(), 5);
  EXPECT_EQ(keel2SegmentAt(text, 14)->index(), 5);
  EXPECT_EQ(keel2SegmentAt(text, 9)->index(), 4);
  // Edits outside the text do nothing.
  fillMissingSegments(text, {500, 3});
  applySegmentAt(text, 500, {0, 2});
}

TEST(SegmentVocabulary, MakeContextAttributedString) {
  const AttributedString text = makeContextAttributedString(QStringLiteral("one\ntwo"));
  const auto segments = segmentsAndRanges(text);
  ASSERT_EQ(segments->size(), 1u);
  EXPECT_EQ(segments->front().first->index(), 0);
  EXPECT_EQ(segments->front().first->type(), SegmentType::context);
  EXPECT_EQ(segments->front().second, (TextRange{0, 7}));
}

TEST(SegmentVocabulary, SegmentTypeCoding) {
  for (SegmentType type : {SegmentType::context, SegmentType::insertion, SegmentType::removal,
                           SegmentType::conflict, SegmentType::modification, SegmentType::unmatched}) {
    SCOPED_TRACE(segmentTypeName(type).toStdString());
    const xpc::Object written = XPCEncoder::encode(type);
    ASSERT_TRUE(written.isDictionary());
    EXPECT_EQ(written.dictionaryCount(), 1u);
    EXPECT_EQ(XPCDecoder::decode<SegmentType>(written), type);
  }
  // A written type has exactly one key, so no key and two keys must both be refused, with the same
  // message.
  xpc::Object none = xpc::Object::createDictionary();
  xpc::Object two = xpc::Object::createDictionary();
  two.dictionarySetValue(QByteArray("removal"), xpc::Object::createDictionary());
  two.dictionarySetValue(QByteArray("context"), xpc::Object::createDictionary());
  for (const xpc::Object& bad : {none, two}) {
    try {
      XPCDecoder::decode<SegmentType>(bad);
      // Reached only if decoding did not throw; without it a wrongly accepted dictionary would
      // pass unnoticed.
      ADD_FAILURE() << "decoded";
    } catch (const DecodingError& error) {
      EXPECT_EQ(error.kind(), DecodingError::Kind::typeMismatch);
      EXPECT_EQ(error.context().debugDescription,
                QStringLiteral("Invalid number of keys found, expected one."));
    }
  }
}

TEST(SegmentVocabulary, DebugDescription) {
  EXPECT_EQ(Keel2Segment(12, SegmentType::conflict).debugDescription(), QStringLiteral("12: conflict"));
  EXPECT_TRUE(Keel2Segment(1, SegmentType::conflict).isConflict());
  EXPECT_FALSE(Keel2Segment(1, SegmentType::context).isNonContext());
}

}  // namespace
}  // namespace vantry
