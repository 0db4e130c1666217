/*
 * Tests how buildConflictSegments lays a middle text against the two sides of a finished two-way
 * comparison. The sides come in as paired runs, and the middle is matched against them from top to
 * bottom, so that the three results have the same number of runs. Most tests are tables passed to
 * check, which builds the sides, compares each result with an exact description and then confirms
 * that no text was lost. The last test feeds in irregular inputs and checks just alignment and
 * completeness.
 */
#include "CompareTestSupport.h"
#include "Keel2Core/compare/Keel2Segment.h"
#include "Keel2Core/compare/SegmentAttributes.h"
#include "Keel2Core/merge/ConflictSegments.h"
#include "MergeTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace vantry;
using platform::AttributedString;

namespace {

// One run of a two-way comparison text; a placeholder is one "\n".
struct Run {
  SegmentType type;
  const char* text;  // nullptr for a placeholder
};

constexpr SegmentType kContext = SegmentType::context;
constexpr SegmentType kInsertion = SegmentType::insertion;
constexpr SegmentType kRemoval = SegmentType::removal;
constexpr SegmentType kConflict = SegmentType::conflict;
constexpr SegmentType kModification = SegmentType::modification;

// A null text reaches the run builder unchanged and yields a placeholder.
AttributedString sideOf(const std::vector<Run>& runs) {
  std::vector<test::RunSpec> specs;
  for (const Run& run : runs) specs.push_back({run.text, run.type});
  return test::runsText(specs, QStringLiteral("two-way placeholder"));
}

// describeSegments' lines, one per run.
std::string lines(const std::vector<const char*>& runs) {
  // Each line reads index, type, then the text with its line feeds escaped. "-1 removal [empty]
  // \\n" is therefore a placeholder of type removal with index -1, and "0 context a\\n" is a real
  // line.
  std::string result;
  for (const char* run : runs) result += std::string(run) + '\n';
  return result;
}

std::string described(const AttributedString& text) { return test::describeSegments(text).toStdString(); }

qsizetype runCount(const AttributedString& text) {
  // A text without segment runs counts as zero runs, so the comparison of counts still works.
  return qsizetype(segmentsAndRanges(text).value_or(std::vector<SegmentAndRange>{}).size());
}

// Placeholders are left out, which makes texts comparable before and after lines were added for
// alignment.
QString realText(const AttributedString& text) {
  QString joined;
  for (const QString& part : nonEmptySegmentTexts(text)) joined += part;
  return joined;
}

// The three texts line up run for run, and no pane lost or gained text.
void expectAlignedAndComplete(const AttributedStringTriple& result, const QString& left,
                              const QString& middle, const QString& right) {
  EXPECT_EQ(runCount(*result.left), runCount(*result.middle));
  EXPECT_EQ(runCount(*result.right), runCount(*result.middle));
  EXPECT_EQ(realText(*result.left).toStdString(), left.toStdString());
  EXPECT_EQ(realText(*result.right).toStdString(), right.toStdString());
  // A CR LF pair is no line feed: the middle gets one after it as well.
  const bool endsWithLineFeed = middle.endsWith(u'\n') && !middle.endsWith(QStringLiteral("\r\n"));
  // Worked out: "a\nb" is expected as "a\nb\n" and "x\r\n" as "x\r\n\n", while "a\n" and an empty
  // middle stay as they are.
  const QString expectedMiddle = middle.isEmpty() || endsWithLineFeed ? middle : middle + u'\n';
  EXPECT_EQ(realText(*result.middle).toStdString(), expectedMiddle.toStdString());
}

struct Case {
  const char* name;
  // Run k of the left is paired with run k of the right, so both lists in these tables have the
  // same length.
  std::vector<Run> left;
  std::vector<Run> right;
  const char* middle;
  std::string expectedLeft;
  std::string expectedMiddle;
  std::string expectedRight;
};

void check(const Case& c) {
  SCOPED_TRACE(c.name);
  const AttributedString left = sideOf(c.left);
  const AttributedString right = sideOf(c.right);
  // Taken before the call and compared afterwards, to show that building the result does not alter
  // the input.
  const AttributedString leftBefore = left;
  const QString middle = QString::fromUtf8(c.middle);
  const AttributedStringTriple result = buildConflictSegments(middle, left, right);
  EXPECT_EQ(described(*result.left), c.expectedLeft);
  EXPECT_EQ(described(*result.middle), c.expectedMiddle);
  EXPECT_EQ(described(*result.right), c.expectedRight);
  EXPECT_TRUE(left == leftBefore);
  expectAlignedAndComplete(result, realText(left), middle, realText(right));
}

}  // namespace

// The numbers follow a pattern in these cases. A side run that finds its place keeps its two-way
// index, while an unmatched run in row k gets -(k + 1), so row 2 gives -3. A removal line added to
// the middle has index -1. An unmatched run also moves the later indices of the middle on by one:
// "c" is 2 on the sides and 3 in the middle after the gap line.
TEST(ConflictSegments, PlacesTheMiddleAgainstThePairs) {
  // Context may be found further down, which turns the skipped "x" into a gap line, but only at
  // the start of a line: the "c" inside "xc" ends the search, and everything joins into one
  // unmatched run. A changed pair gets no such search, so "Z" before "b" pulls in the context on
  // both sides of it. Equivalent spellings match although their lengths differ: "e" with a
  // combining accent takes two UTF-16 units on the sides and one in the middle, so offsets in one
  // text do not carry over to another.
  const std::vector<Case> cases = {
      {"middle equal to the left, a left placeholder faces an empty middle line",
       {{kContext, "a\n"}, {kInsertion, nullptr}, {kContext, "c\n"}},
       {{kContext, "a\n"}, {kInsertion, "b\n"}, {kContext, "c\n"}},
       "a\nc\n",
       lines({"0 context a\\n", "1 insertion [empty] \\n", "2 context c\\n"}),
       lines({"0 context a\\n", "-1 removal [empty] \\n", "2 context c\\n"}),
       lines({"0 context a\\n", "1 insertion b\\n", "2 context c\\n"})},
      {"context one line further down gets a gap line on both sides",
       {{kContext, "a\n"}, {kModification, "b\n"}, {kContext, "c\n"}},
       {{kContext, "a\n"}, {kModification, "B\n"}, {kContext, "c\n"}},
       "a\nb\nx\nc\n",
       lines({"0 context a\\n", "1 modification b\\n", "-3 unmatched [empty] \\n", "2 context c\\n"}),
       lines({"0 context a\\n", "1 modification b\\n", "-3 unmatched x\\n", "3 context c\\n"}),
       lines({"0 context a\\n", "1 modification B\\n", "-3 unmatched [empty] \\n", "2 context c\\n"})},
      {"context inside a line is not sought again further down",
       {{kModification, "q\n"}, {kContext, "c\n"}},
       {{kModification, "Q\n"}, {kContext, "c\n"}},
       "q\nxc\nc\n",
       lines({"-1 unmatched q\\nc\\n"}),
       lines({"-1 unmatched q\\nxc\\nc\\n"}),
       lines({"-1 unmatched Q\\nc\\n"})},
      {"middle fitting neither side joins its neighbours into one unmatched run, no gap line",
       {{kContext, "a\n"}, {kModification, "b\n"}, {kContext, "c\n"}},
       {{kContext, "a\n"}, {kModification, "B\n"}, {kContext, "c\n"}},
       "a\nZ\nb\nc\n",
       lines({"-1 unmatched a\\nb\\nc\\n"}),
       lines({"-1 unmatched a\\nZ\\nb\\nc\\n"}),
       lines({"-1 unmatched a\\nB\\nc\\n"})},
      {"an unmatched stretch keeps only real text where a run holds both",
       {{kContext, "a\n"},
        {kModification, "b\n"},
        {kContext, "c\n"},
        {kInsertion, nullptr},
        {kContext, "d\n"}},
       {{kContext, "a\n"}, {kModification, "X\n"}, {kContext, "c\n"}, {kInsertion, "Y\n"}, {kContext, "d\n"}},
       "a\nZ\nQ\nd\n",
       lines({"-1 unmatched a\\nb\\nc\\n", "4 context d\\n"}),
       lines({"-1 unmatched a\\nZ\\nQ\\n", "5 context d\\n"}),
       lines({"-1 unmatched a\\nX\\nc\\nY\\n", "4 context d\\n"})},
      {"trailing middle text gets trailing lines on the sides",
       {{kContext, "a\n"}},
       {{kContext, "a\n"}},
       "a\nz\n",
       lines({"0 context a\\n", "-2 unmatched [empty] \\n"}),
       lines({"0 context a\\n", "-2 unmatched z\\n"}),
       lines({"0 context a\\n", "-2 unmatched [empty] \\n"})},
      {"a trailing blank line is kept as trailing text",
       {{kContext, "a\n"}},
       {{kContext, "a\n"}},
       "a\n\n",
       lines({"0 context a\\n", "-2 unmatched [empty] \\n"}),
       lines({"0 context a\\n", "-2 unmatched \\n"}),
       lines({"0 context a\\n", "-2 unmatched [empty] \\n"})},
      {"empty middle stays empty and holds placeholder lines only",
       {{kContext, "a\n"}, {kModification, "b\n"}},
       {{kContext, "a\n"}, {kModification, "B\n"}},
       "",
       lines({"-1 unmatched a\\nb\\n"}),
       lines({"-1 unmatched [empty] \\n"}),
       lines({"-1 unmatched a\\nB\\n"})},
      {"both runs placeholders give a removal line in the middle",
       {{kContext, "a\n"}, {kRemoval, nullptr}},
       {{kContext, "a\n"}, {kRemoval, nullptr}},
       "a\n",
       lines({"0 context a\\n", "1 removal [empty] \\n"}),
       lines({"0 context a\\n", "-1 removal [empty] \\n"}),
       lines({"0 context a\\n", "1 removal [empty] \\n"})},
      {"a middle without a final line feed gets one",
       {{kContext, "a\n"}, {kModification, "b"}},
       {{kContext, "a\n"}, {kModification, "c"}},
       "a\nb",
       lines({"0 context a\\n", "1 modification b"}),
       lines({"0 context a\\n", "1 modification b\\n"}),
       lines({"0 context a\\n", "1 modification c"})},
      {"canonically equivalent text matches; ranges are UTF-16",
       {{kContext, "e\xcc\x81\n"}, {kModification, "x\xcc\xb2\n"}},
       {{kContext, "e\xcc\x81\n"}, {kModification, "y\n"}},
       "\xc3\xa9\nx\xcc\xb2\n",
       lines({"0 context e\xcc\x81\\n", "1 modification x\xcc\xb2\\n"}),
       lines({"0 context \xc3\xa9\\n", "1 modification x\xcc\xb2\\n"}),
       lines({"0 context e\xcc\x81\\n", "1 modification y\\n"})},
  };
  for (const Case& c : cases) check(c);
}

// The type in the middle follows from what the middle holds, not from the pair's own type: an
// insertion whose text is absent from the middle shows there as a removal. Facing a placeholder, a
// text that does match gives an insertion and one that does not gives a removal; facing real text,
// a match gives a modification. If both runs have text and neither matches, the run is unmatched.
// In the removal case "z" is used by no pair, so it follows as a trailing run in row 1 with index
// -2.
TEST(ConflictSegments, ChangeRuleTable) {
  // One pair; the middle holds the left text, the right text or neither.
  const std::vector<Case> cases = {
      {"left matches, right placeholder: insertion",
       {{kInsertion, "b\n"}},
       {{kInsertion, nullptr}},
       "b\n",
       lines({"0 insertion b\\n"}),
       lines({"0 insertion b\\n"}),
       lines({"0 insertion [empty] \\n"})},
      {"left matches, right has text: modification",
       {{kModification, "b\n"}},
       {{kModification, "c\n"}},
       "b\n",
       lines({"0 modification b\\n"}),
       lines({"0 modification b\\n"}),
       lines({"0 modification c\\n"})},
      {"left does not match, right placeholder: removal at the cursor",
       {{kRemoval, "b\n"}},
       {{kRemoval, nullptr}},
       "z\n",
       lines({"0 removal b\\n", "-2 unmatched [empty] \\n"}),
       lines({"-1 removal [empty] \\n", "-2 unmatched z\\n"}),
       lines({"0 removal [empty] \\n", "-2 unmatched [empty] \\n"})},
      {"left placeholder, right matches: insertion",
       {{kInsertion, nullptr}},
       {{kInsertion, "c\n"}},
       "c\n",
       lines({"0 insertion [empty] \\n"}),
       lines({"0 insertion c\\n"}),
       lines({"0 insertion c\\n"})},
      {"left does not match, right matches: modification",
       {{kModification, "b\n"}},
       {{kModification, "c\n"}},
       "c\n",
       lines({"0 modification b\\n"}),
       lines({"0 modification c\\n"}),
       lines({"0 modification c\\n"})},
      {"left placeholder, right does not match: removal",
       {{kContext, "a\n"}, {kInsertion, nullptr}},
       {{kContext, "a\n"}, {kInsertion, "c\n"}},
       "a\n",
       lines({"0 context a\\n", "1 insertion [empty] \\n"}),
       lines({"0 context a\\n", "-1 removal [empty] \\n"}),
       lines({"0 context a\\n", "1 insertion c\\n"})},
      {"neither matches: unmatched",
       {{kModification, "b\n"}},
       {{kModification, "c\n"}},
       "z\n",
       lines({"-1 unmatched b\\n"}),
       lines({"-1 unmatched z\\n"}),
       lines({"-1 unmatched c\\n"})},
      {"a carriage return and line feed is no line feed",
       {{kModification, "x\r\n"}},
       {{kModification, "y\r\n"}},
       "x\n",
       lines({"-1 unmatched x\\r\\n"}),
       lines({"-1 unmatched x\\n"}),
       lines({"-1 unmatched y\\r\\n"})},
      {"a carriage return and line feed is extended on both texts alike",
       {{kModification, "x\r\n"}},
       {{kModification, "y\r\n"}},
       "x\r\n",
       lines({"0 modification x\\r\\n"}),
       lines({"0 modification x\\r\\n\\n"}),
       lines({"0 modification y\\r\\n"})},
  };
  // In the two cases with a carriage return, "x\r\n" does not match "x\n", but it does match
  // "x\r\n". The extra line feed then appears in the middle alone, and the sides are shown as they
  // came in.
  for (const Case& c : cases) check(c);
}

// Plain text carries no segment attributes, so there are no pairs to place. The middle still gains
// its final line feed but no runs, and both sides come back equal to the input.
TEST(ConflictSegments, NoSideRunsLeaveTheMiddleUnsegmented) {
  const AttributedString left(QStringLiteral("x\n"));
  const AttributedStringTriple result = buildConflictSegments(QStringLiteral("m"), left, left);
  EXPECT_EQ(described(*result.middle), lines({"none m\\n"}));
  EXPECT_TRUE(*result.left == left);
  EXPECT_TRUE(*result.right == left);
}

// These sides break what the tables rely on: run counts that differ, conflict runs in the input,
// and a run boundary inside a character. The exact types are left open here; what must hold is
// that the three texts have equal run counts and keep their text.
TEST(ConflictSegments, InputsOutsideTheComparisonContractStayAligned) {
  struct Input {
    const char* name;
    AttributedString left;
    AttributedString right;
    const char* middle;
    // Null means that the text is taken from the input's own runs.
    const char* sideText;  // what each side shows without its placeholders
  };
  // The emoji takes two UTF-16 units, so the text is three units long. Run 0 covers the first half
  // of the pair, and run 1 covers the second half with the line feed.
  AttributedString splitPair(QString::fromUtf8("\xf0\x9f\x98\x80\n"));
  splitPair.addAttribute(keel2SegmentKey(), Keel2Segment::make(0, kModification), {0, 1});
  splitPair.addAttribute(keel2SegmentKey(), Keel2Segment::make(1, kModification), {1, 2});
  const std::vector<Input> inputs = {
      {"fewer right runs", sideOf({{kContext, "a\n"}, {kModification, "b\n"}, {kContext, "c\n"}}),
       sideOf({{kContext, "a\n"}}), "a\nb\nc\n", nullptr},
      {"fewer left runs", sideOf({{kContext, "a\n"}}),
       sideOf({{kContext, "a\n"}, {kInsertion, "b\n"}, {kContext, "c\n"}}), "a\nb\nc\n", nullptr},
      {"conflict on the left", sideOf({{kContext, "a\n"}, {kConflict, "b\n"}, {kContext, "c\n"}}),
       sideOf({{kContext, "a\n"}, {kConflict, "B\n"}, {kContext, "c\n"}}), "a\nb\nc\n", nullptr},
      {"conflict on the right", sideOf({{kModification, "a\n"}, {kModification, "b\n"}, {kContext, "c\n"}}),
       sideOf({{kModification, "A\n"}, {kConflict, "B\n"}, {kContext, "c\n"}}), "a\nb\nc\nd\n", nullptr},
      // Such runs have no text of their own; together they hold the pair.
      {"runs that split a surrogate pair", splitPair, splitPair, "\xf0\x9f\x98\x80\n", "\xf0\x9f\x98\x80\n"},
      // A middle ending in a combined character, or in a combined character
      // and a CR LF pair, gets a line feed of its own; one whose last line
      // feed follows a combined character needs none.
      {"combined character at the end", sideOf({{kModification, "\xc3\xa9\n"}}),
       sideOf({{kModification, "e\xcc\x81\n"}}), "e\xcc\x81", nullptr},
      {"combined character before a CR LF pair", sideOf({{kModification, "\xc3\xa9\r\n"}}),
       sideOf({{kModification, "e\xcc\x81\r\n"}}), "e\xcc\x81\r\n", nullptr},
      {"combined character before a line feed", sideOf({{kModification, "\xc3\xa9\n"}}),
       sideOf({{kModification, "e\xcc\x81\n"}}), "a\ne\xcc\x81\n", nullptr},
  };
  for (const Input& input : inputs) {
    SCOPED_TRACE(input.name);
    const QString middle = QString::fromUtf8(input.middle);
    const AttributedStringTriple result = buildConflictSegments(middle, input.left, input.right);
    // For the split pair the expected text has to be written out, because joining the texts of the
    // input's runs would not give the character back.
    if (input.sideText) {
      expectAlignedAndComplete(result, QString::fromUtf8(input.sideText), middle,
                               QString::fromUtf8(input.sideText));
    } else {
      expectAlignedAndComplete(result, realText(input.left), middle, realText(input.right));
    }
  }
}
