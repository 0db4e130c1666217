/*
 * Looks up diff lines, hunks and deltas by character position in an attributed text, and grows
 * ranges to whole lines. The fixture joins two deltas with a footer between them and records the
 * offsets that the tests start from. One test steps to the range at, before or after a position,
 * across markers, the footer and headers; the other compares growing a range with and without a
 * test on the attribute's value.
 */
#include "GitKit/difftext/DiffTextAttributes.h"
#include "GitKit/difftext/DiffTextRanges.h"
#include "GitKit/difftext/FooterAttribute.h"
#include "tests/GitKit/DiffTextFixture.h"
#include "tests/common/TestSupport.h"

#include <gtest/gtest.h>

using platform::AttributedString;
using platform::TextRange;
using vantry::test::S;

namespace vantry {
namespace {

// Two deltas and a footer between them. The first has two hunks: "-a +A"
// and "-e +E"; the second one hunk "-x +y".
class DiffTextRangesTest : public ::testing::Test {
 protected:
  // Offsets from a delta's rich text are relative to that delta, so the second one's need
  // secondStart added. The text's length is read before and after the footer is appended, which
  // makes the order of these statements matter.
  DiffTextRangesTest() {
    // The final 0 leaves the unchanged b, c and d out, so the two changes form separate hunks.
    const DeltaRichText first =
        test::built(test::bufferDelta("a\nb\nc\nd\ne\n", "A\nb\nc\nd\nE\n", S("1.txt"), 0));
    const DeltaRichText second = test::built(test::bufferDelta("x\n", "y\n", S("2.txt")));
    text = test::textOf(first);
    firstHunkArea = first.hunkIndexOffset();
    // The entry's location counts from the start of the hunk area, not from the start of the text.
    secondMarker = firstHunkArea + first.hunkBlockIndex().entries()[1].range.location;
    footer = text.length();
    text.append(footerString());
    secondStart = text.length();
    secondHunkArea = secondStart + second.hunkIndexOffset();
    text.append(test::textOf(second));
  }

  // The text of a found range.
  QString lineAt(std::optional<TextRange> range) const { return range ? *text.substring(*range) : S("none"); }
  // The wanted line must occur on a diff line at or after `from`, because the result is
  // dereferenced unchecked.
  TextRange lineRangeOf(const char* line, qsizetype from = 0) const {
    const qsizetype at = text.string().indexOf(S(line), from);
    return *diffLineRange(text, at);
  }

  AttributedString text;
  // secondMarker is the marker of the first delta's second hunk; secondStart and secondHunkArea
  // belong to the second delta.
  qsizetype firstHunkArea = 0, secondMarker = 0, footer = 0, secondStart = 0, secondHunkArea = 0;
};

TEST_F(DiffTextRangesTest, StepsFromLineToLine) {
  const qsizetype end = text.length();
  struct Case {
    const char* name;
    // The lookups share one signature, so a plain function pointer lets a single table cover
    // lines, hunks and deltas.
    std::optional<TextRange> (*look)(const AttributedString&, qsizetype);
    qsizetype position;
    QString expected;
  };
  const qsizetype lastLineOfFirst = footer - 2;  // "E\n"
  // A hunk area opens with a one-character marker, so adding 1 gives its first line. The text's
  // length is a valid place to look back for a line, which gives "y\n", but looking back for a
  // hunk from there gives none. A delta's range starts at its hunk area, marker included, and
  // leaves out the header.
  const std::vector<Case> cases{
      {"line at a line", diffLineRange, firstHunkArea + 1, S("a\n")},
      {"line at the header", diffLineRange, 0, S("none")},
      {"line at the end", diffLineRange, end, S("none")},
      {"line before the start", previousDiffLineRange, 0, S("none")},
      {"line before the end", previousDiffLineRange, end, S("y\n")},
      {"line before a marker", previousDiffLineRange, secondMarker, S("A\n")},
      {"line after a marker", nextDiffLineRange, secondMarker, S("e\n")},
      {"line after a delta's last", nextDiffLineRange, lastLineOfFirst, S("x\n")},
      {"line after the last", nextDiffLineRange, end - 1, S("none")},
      {"line before the next delta's first", previousDiffLineRange, secondHunkArea + 1, S("E\n")},
      {"hunk before the end", previousDiffHunkRange, end, S("none")},
      {"hunk before the last character", previousDiffHunkRange, end - 1, S("e\nE\n")},
      {"hunk after the first", nextDiffHunkRange, firstHunkArea + 1, S("e\nE\n")},
      {"hunk after from the footer", nextDiffHunkRange, footer, S("x\ny\n")},
      {"delta after the first", nextDiffDeltaRange, firstHunkArea + 1, text.string().mid(secondHunkArea)},
      {"delta at the header", diffDeltaRange, 0, S("none")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(lineAt(c.look(text, c.position)), c.expected);
  }
  // Positions below zero, past the length or in an empty text give no range rather than being
  // clamped.
  EXPECT_EQ(diffLineRange(text, -1), std::nullopt);
  EXPECT_EQ(previousDiffLineRange(text, end + 1), std::nullopt);
  EXPECT_EQ(nextDiffHunkRange(AttributedString(), 0), std::nullopt);
}

// Without a test, growth runs on through adjacent lines that carry the key; with one, it stops at
// the ends of the runs that the range touches.
TEST_F(DiffTextRangesTest, ExpandsARangeToWholeLines) {
  const TextRange a = lineRangeOf("a\n");
  const TextRange upper = lineRangeOf("A\n");
  const auto key = diffLineAttribute();
  // Accepts every value, so a difference between the two expected ranges comes from passing a test
  // at all.
  const auto any = [](const platform::AttributeValue&) { return true; };
  struct Case {
    const char* name;
    TextRange range;
    TextRange plain;
    TextRange matching;
  };
  // One character inside "a\n" grows to the 4 characters of "a\nA\n" without a test, but to the 2
  // of "a\n" with one. Two characters from mid-line touch both lines, so both ways give 4. An
  // empty range stays empty.
  const std::vector<Case> cases{
      {"inside one line", {a.location + 1, 1}, {a.location, a.length + upper.length}, a},
      {"exactly one line", a, {a.location, a.length + upper.length}, a},
      {"from mid-line to mid-line",
       {a.location + 1, 2},
       {a.location, a.length + upper.length},
       {a.location, a.length + upper.length}},
      {"empty", {a.location + 1, 0}, {a.location + 1, 0}, {a.location + 1, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(rangeExpanded(text, c.range, key), c.plain);
    EXPECT_EQ(rangeExpanded(text, c.range, key, any), c.matching);
  }
  // A test that turns every run down leaves the range as it was.
  const TextRange inside{a.location + 1, 1};
  EXPECT_EQ(rangeExpanded(text, inside, key, [](const platform::AttributeValue&) { return false; }), inside);
  // The header row has no line: nothing to grow into.
  EXPECT_EQ(rangeExpanded(text, {0, 1}, key), (TextRange{0, 1}));
}

}  // namespace
}  // namespace vantry
