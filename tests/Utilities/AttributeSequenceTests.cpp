/*
 * Tests walks over the runs of one attribute in an attributed string, forwards and backwards, and
 * over the text blocks held by its paragraph styles. A sequence is drained through next() or a
 * range-based loop, and rangesOf reduces such a walk to its ranges for comparison. Sequences
 * return whole runs that touch the search range, whereas valuesAndRanges clips them to it. The
 * strings are built so that value equality, object identity and stored run borders give different
 * results.
 */
#include "Utilities/AttributeSequence.h"
#include "Utilities/BlockSequence.h"
#include "platform/AttributedString.h"
#include "platform/ParagraphStyle.h"
#include "platform/TextBlock.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

namespace platform {
// Must stay in the namespace of TextRange for GoogleTest to find it, so that mismatched vectors
// are printed as readable pairs.
void PrintTo(const TextRange& range, std::ostream* out) {
  *out << "(" << range.location << ", " << range.length << ")";
}
}  // namespace platform

using platform::AttributedString;
using platform::AttributeKey;
using platform::Attributes;
using platform::AttributeValue;
using platform::ParagraphStyle;
using platform::TextBlock;
using platform::TextRange;
using vantry::AttributeSequence;
using vantry::BlockSequence;
using vantry::ReverseAttributeSequence;
using vantry::ReverseBlockSequence;

namespace {

// Holds Segment values in some tests and strings in others; the type asked of a sequence decides
// which of them it sees.
const AttributeKey kSegment(QStringLiteral("test.segment"));

// A segment-like value: equal only to itself.
struct Segment {
  int index;
};

// Each call makes a new object, so segment(1) called twice gives two different values. A test that
// needs the same value in two places has to keep the result and reuse it.
AttributeValue segment(int index) { return AttributeValue::make(Segment{index}); }
// Compares by its text, so two calls with the same text give equal values in distinct objects.
AttributeValue name(const char* text) { return AttributeValue::make(QString::fromUtf8(text)); }

// Takes the sequence by value because walking uses it up. It needs nothing but a range member on
// the elements, so it serves attribute and block sequences alike.
template <class Sequence>
std::vector<TextRange> rangesOf(Sequence sequence) {
  std::vector<TextRange> ranges;
  for (const auto& element : sequence) ranges.push_back(element.range);
  return ranges;
}

// Thirty characters, each with a segment of its own.
AttributedString characterSegments() {
  // Neighbouring segments are unequal and cannot merge into one run, so a segment's index is also
  // the position of its character. Tests can then check positions through indexes alone.
  AttributedString string;
  for (int i = 0; i < 30; ++i)
    string.append(AttributedString(QStringLiteral("x"), Attributes{{kSegment, segment(i)}}));
  return string;
}

// The two classes differ in nothing but their type, which is all a block sequence has to select
// by.
struct HunkBlock : TextBlock {};
struct FileBlock : TextBlock {};

}  // namespace

TEST(AttributeSequence, YieldsNothingWithoutTheKeyOrText) {
  const AttributedString empty;
  const AttributedString withoutKey(QStringLiteral("some text"),
                                    Attributes{{AttributeKey(QStringLiteral("other")), name("x")}});
  // Both strings go through the same checks: one has no characters, the other has text but carries
  // a different key.
  for (const AttributedString* string : {&empty, &withoutKey}) {
    EXPECT_FALSE(AttributeSequence<Segment>(*string, kSegment).next());
    EXPECT_FALSE(ReverseAttributeSequence<Segment>(*string, kSegment, std::nullopt, true).next());
    EXPECT_FALSE(vantry::attributes(*string, kSegment, std::nullopt, false).next());
    EXPECT_TRUE(vantry::values(*string, kSegment).empty());
    EXPECT_TRUE(vantry::valuesAndRanges(*string, kSegment).empty());
  }
  // A value of another type counts as missing, and the sequence stays ended.
  const AttributedString named(QStringLiteral("abc"), Attributes{{kSegment, name("x")}});
  AttributeSequence<Segment> sequence(named, kSegment);
  EXPECT_FALSE(sequence.next());
  EXPECT_FALSE(sequence.next());
  // The run that was invisible to a Segment sequence is found once the sequence asks for the
  // stored type.
  EXPECT_EQ(rangesOf(AttributeSequence<QString>(named, kSegment)), (std::vector<TextRange>{{0, 3}}));
}

// Characters 0 to 3 and 4 to 7 carry equal text in separate objects. Without contiguous the stored
// border at 4 is kept, giving two runs; with it equal neighbours are joined into {0, 8}. The last
// two characters have no value and appear in neither result.
TEST(AttributeSequence, EqualButDistinctNeighboursAreTwoRunsUnlessContiguous) {
  AttributedString string(QStringLiteral("aaaabbbbcc"));
  string.addAttribute(kSegment, name("same"), TextRange{0, 4});
  string.addAttribute(kSegment, name("same"), TextRange{4, 4});
  struct Case {
    const char* name;
    bool contiguous;
    std::vector<TextRange> forward;
    std::vector<TextRange> reverse;
  };
  const std::vector<Case> cases = {
      {"stored runs", false, {{0, 4}, {4, 4}}, {{4, 4}, {0, 4}}},
      {"longest runs", true, {{0, 8}}, {{0, 8}}},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    EXPECT_EQ(rangesOf(AttributeSequence<QString>(string, kSegment, std::nullopt, test.contiguous)),
              test.forward);
    EXPECT_EQ(rangesOf(ReverseAttributeSequence<QString>(string, kSegment, std::nullopt, test.contiguous)),
              test.reverse);
  }
  // The very same object met again after another value is a run of its own.
  const AttributeValue shared = segment(1);
  AttributedString again(QStringLiteral("aabbcc"), Attributes{{kSegment, shared}});
  again.addAttribute(kSegment, segment(2), TextRange{2, 2});
  EXPECT_EQ(rangesOf(AttributeSequence<Segment>(again, kSegment)),
            (std::vector<TextRange>{{0, 2}, {2, 2}, {4, 2}}));
}

TEST(AttributeSequence, ARunStartingBeforeTheSearchRangeComesWhole) {
  AttributedString string(QStringLiteral("0123456789"));
  string.addAttribute(kSegment, segment(0), TextRange{0, 6});
  string.addAttribute(kSegment, segment(1), TextRange{6, 4});
  // The search range covers characters 3 to 7, yet the runs come back as {0, 6} and {6, 4},
  // reaching past it on both sides. Callers that need the part inside the range have to clip it
  // themselves.
  AttributeSequence<Segment> sequence(string, kSegment, TextRange{3, 5}, false);
  const auto first = sequence.next();
  ASSERT_TRUE(first);
  EXPECT_EQ(first->attribute->index, 0);
  EXPECT_EQ(first->range, (TextRange{0, 6}));
  const auto second = sequence.next();
  ASSERT_TRUE(second);
  EXPECT_EQ(second->range, (TextRange{6, 4}));
  EXPECT_FALSE(sequence.next());
  EXPECT_EQ(rangesOf(ReverseAttributeSequence<Segment>(string, kSegment, TextRange{3, 5}, true)),
            (std::vector<TextRange>{{6, 4}, {0, 6}}));
}

// A backward walk reverses both the list of ranges and the runs within each. In the overlap check,
// {3, 2} covers characters 3 and 4 and {4, 2} covers 4 and 5, so character 4 is met twice but
// returned once.
TEST(AttributeSequence, SearchRangesAreWalkedInTheirOrderAndNothingBesideThem) {
  const AttributedString string = characterSegments();
  const std::vector<TextRange> searchRanges = {{10, 5}, {20, 5}};
  std::vector<int> forward;
  for (const auto& element : AttributeSequence<Segment>(string, kSegment, searchRanges, false)) {
    forward.push_back(element.attribute->index);
  }
  EXPECT_EQ(forward, (std::vector<int>{10, 11, 12, 13, 14, 20, 21, 22, 23, 24}));
  std::vector<int> reverse;
  for (const auto& element : ReverseAttributeSequence<Segment>(string, kSegment, searchRanges, false)) {
    reverse.push_back(element.attribute->index);
  }
  EXPECT_EQ(reverse, (std::vector<int>{24, 23, 22, 21, 20, 14, 13, 12, 11, 10}));
  // Overlapping search ranges return a run once.
  EXPECT_EQ(
      rangesOf(AttributeSequence<Segment>(string, kSegment, std::vector<TextRange>{{3, 2}, {4, 2}}, true)),
      (std::vector<TextRange>{{3, 1}, {4, 1}, {5, 1}}));
}

TEST(AttributeSequence, ValuesAndRangesClipToTheRequestedRange) {
  AttributedString string(QStringLiteral("aaaabbbbccccdddd"));
  const AttributeValue first = segment(0);
  const AttributeValue second = segment(1);
  string.addAttribute(kSegment, first, TextRange{0, 4});
  string.addAttribute(kSegment, name("b"), TextRange{4, 2});
  string.addAttribute(kSegment, name("b"), TextRange{6, 2});
  string.addAttribute(kSegment, second, TextRange{12, 4});

  // The request covers characters 2 to 13. The first run is cut to {2, 2}, the two equal "b" runs
  // join to {4, 4}, characters 8 to 11 have no value, and the last run is cut to {12, 2}.
  const auto pairs = vantry::valuesAndRanges(string, kSegment, TextRange{2, 12});
  ASSERT_EQ(pairs.size(), 3u);
  EXPECT_TRUE(pairs[0].first.isSameObject(first));
  EXPECT_EQ(pairs[0].second, (TextRange{2, 2}));
  EXPECT_EQ(*pairs[1].first.as<QString>(), QStringLiteral("b"));
  EXPECT_EQ(pairs[1].second, (TextRange{4, 4}));
  EXPECT_TRUE(pairs[2].first.isSameObject(second));
  EXPECT_EQ(pairs[2].second, (TextRange{12, 2}));
  // An empty range yields nothing, even though character 5 has a value.
  EXPECT_TRUE(vantry::valuesAndRanges(string, kSegment, TextRange{5, 0}).empty());
  // The text has 16 characters, so a range reaching to 24 is accepted and yields the one run it
  // touches.
  EXPECT_EQ(vantry::valuesAndRanges(string, kSegment, TextRange{14, 10}).size(), 1u);

  const auto values = vantry::values(string, kSegment);
  ASSERT_EQ(values.size(), 3u);
  EXPECT_TRUE(values[0].isSameObject(first));
  EXPECT_TRUE(values[2].isSameObject(second));
}

TEST(AttributeSequence, SubstringOfARangePastTheEndIsNone) {
  const AttributedString string(QStringLiteral("abc"));
  // {1, 2} ends exactly at the length of 3 and is valid. {2, 2} would end at 4 and gives no text
  // instead of a shortened one, and {4, 0} fails although it is empty, because it starts past the
  // end.
  EXPECT_EQ(vantry::substring(string, TextRange{1, 2}), QStringLiteral("bc"));
  EXPECT_EQ(vantry::substring(string, TextRange{2, 2}), std::nullopt);
  EXPECT_EQ(vantry::substring(string, TextRange{4, 0}), std::nullopt);
}

TEST(BlockSequence, YieldsTheFirstBlockOfItsClassPerParagraphStyle) {
  const auto hunk = std::make_shared<HunkBlock>();
  const auto file = std::make_shared<FileBlock>();
  // The hunk block comes second in the list, so finding it shows that blocks of other classes
  // before it are passed over.
  const auto fileThenHunk =
      std::make_shared<const ParagraphStyle>(std::vector<std::shared_ptr<TextBlock>>{file, hunk});
  const auto fileOnly = std::make_shared<const ParagraphStyle>(std::vector<std::shared_ptr<TextBlock>>{file});
  const auto noBlocks = std::make_shared<const ParagraphStyle>();
  const AttributeKey style = AttributeKey::paragraphStyle();

  AttributedString string(QStringLiteral("header\nline\nline\nstatus\n"));
  string.addAttribute(style, fileThenHunk, TextRange{0, 7});
  string.addAttribute(style, noBlocks, TextRange{7, 5});
  string.addAttribute(style, fileOnly, TextRange{12, 5});
  string.addAttribute(style, fileThenHunk, TextRange{17, 7});
  // Another attribute splits the last paragraph's run; its style is looked at once.
  string.addAttribute(kSegment, segment(0), TextRange{20, 2});

  std::vector<TextRange> hunks;
  for (const auto& element : BlockSequence<HunkBlock>(string)) {
    // Compares pointers: the element hands out the block held by the style itself.
    EXPECT_EQ(element.block, hunk);
    hunks.push_back(element.range);
  }
  // The extra attribute at {20, 2} cuts the last paragraph, {17, 7}, into {17, 3}, {20, 2} and
  // {22, 2}. A style already looked at is not reported again, so the forward walk gives just the
  // first piece.
  EXPECT_EQ(hunks, (std::vector<TextRange>{{0, 7}, {17, 3}}));
  EXPECT_EQ(rangesOf(BlockSequence<FileBlock>(string, TextRange{5, 10})),
            (std::vector<TextRange>{{0, 7}, {12, 5}}));
  // Walking backwards meets the same style from the end, so the piece reported is {22, 2} instead
  // of {17, 3}.
  EXPECT_EQ(rangesOf(ReverseBlockSequence<HunkBlock>(string)), (std::vector<TextRange>{{22, 2}, {0, 7}}));
  // Characters 7 to 16 have a style without blocks and one with a file block alone, so no hunk is
  // found.
  EXPECT_TRUE(rangesOf(BlockSequence<HunkBlock>(string, TextRange{7, 10})).empty());
}
