#include "CompareTestSupport.h"

#include "Keel2Core/compare/SegmentAttributes.h"
#include "Utilities/AttributeSequence.h"
#include "Utilities/XPCDecoder.h"
#include "Utilities/XPCEncoder.h"

#include <gtest/gtest.h>

namespace vantry {
namespace {

using platform::AttributedString;
using platform::TextRange;
using test::numberedText;

TEST(SegmentVocabulary, ClampedLookUpsAnswerForTheNearestCharacter) {
  const AttributedString empty;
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

TEST(SegmentVocabulary, PlaceholderWhoseMarkStartsAtTheSecondCharacter) {
  AttributedString text = numberedText(3);
  addEmptySegmentAttribute(text, QStringLiteral("why"), {3, 1});
  EXPECT_TRUE(isEmptySegmentOfSegmentIndex(text, 1));
  EXPECT_FALSE(isEmptySegmentOfSegmentIndex(text, 0));
  removeEmptySegmentAttribute(text, {0, text.length()});
  EXPECT_FALSE(isEmptySegmentOfSegmentIndex(text, 1));
}

TEST(SegmentVocabulary, NonContextSegmentsGiveWholeRuns) {
  const AttributedString text = numberedText(
      4, {SegmentType::context, SegmentType::insertion, SegmentType::context, SegmentType::conflict});
  const auto found = nonContextSegments(text, {3, 5});
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].index, 1);
  EXPECT_EQ(found[0].type, SegmentType::insertion);
  EXPECT_EQ(found[0].range, (TextRange{2, 2}));
  EXPECT_EQ(found[1].type, SegmentType::conflict);
  EXPECT_EQ(found[1].range, (TextRange{6, 2}));
  EXPECT_TRUE(nonContextSegments(text, {50, 3}).empty());
}

TEST(SegmentVocabulary, SegmentsAndRangesNeedSegmentsOnly) {
  EXPECT_TRUE(segmentsAndRanges(std::vector<std::pair<platform::AttributeValue, TextRange>>{})->empty());
  AttributedString text = numberedText(2);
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
  xpc::Object none = xpc::Object::createDictionary();
  xpc::Object two = xpc::Object::createDictionary();
  two.dictionarySetValue(QByteArray("removal"), xpc::Object::createDictionary());
  two.dictionarySetValue(QByteArray("context"), xpc::Object::createDictionary());
  for (const xpc::Object& bad : {none, two}) {
    try {
      XPCDecoder::decode<SegmentType>(bad);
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
