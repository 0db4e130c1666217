/*
 * Checks which stretch of a changed line is marked as the part that differs from its counterpart,
 * using small hunks written as strings. hunkOf turns the strings into a Hunk,
 * HunkWithMiniRanges::linesWithRanges pairs and compares its lines, and describe turns the answer
 * back into strings, so that input and expectation read alike. Further tests cover very long
 * lines, cancelling at each point where the pass asks, and widening an empty range into a mark
 * that can be seen. Locations and lengths count UTF-16 units, as QString does.
 */
#include "GitKit/difftext/HunkWithMiniRanges.h"
#include "tests/common/TestSupport.h"

#include <gtest/gtest.h>

using platform::TextRange;
using vantry::test::S;

namespace vantry {
namespace {

// A hunk of lines written as "-old", "+new", " context", "<" or ">"
// (end-of-file markers) and "=".
Hunk hunkOf(const std::vector<QString>& lines) {
  Hunk hunk;
  for (const QString& text : lines) {
    Line line;
    // Each string needs at least its origin character, and one that lineOriginFromCharacter knows,
    // because the result is dereferenced directly.
    line.lineOrigin = *lineOriginFromCharacter(text.at(0).toLatin1());
    line.content = text.mid(1);
    hunk.lines.push_back(line);
  }
  return hunk;
}

// Each line's ranges as "origin+content: location,length ...".
std::vector<QString> describe(const std::vector<std::shared_ptr<LineWithMiniRanges>>& lines) {
  std::vector<QString> result;
  for (const auto& line : lines) {
    QString text = QChar::fromLatin1(originCharacter(line->lineInput().lineOrigin)) +
                   line->lineInput().content + QLatin1Char(':');
    for (const TextRange range : line->miniDiffRanges())
      text += QStringLiteral(" %1,%2").arg(range.location).arg(range.length);
    result.push_back(text);
  }
  return result;
}

const IsCancelled kNever = [] { return false; };

TEST(IntraLineRanges, PairsOnlyBlocksOfEqualSides) {
  using V = std::vector<QString>;
  struct Case {
    const char* name;
    V lines;
    V expected;
  };
  // In "-a x" against "+a y" the shared "a " puts the range at 2 with length 1. In the inserted
  // word both sides share "a " and "b", so the old line keeps an empty range at 2 while the new
  // one gets the four units of "new ".
  const std::vector<Case> cases{
      {"two and two",
       {S("-a x"), S("-b"), S("+a y"), S("+c")},
       {S("-a x: 2,1"), S("-b: 0,1"), S("+a y: 2,1"), S("+c: 0,1")}},
      {"two and three",
       {S("-a"), S("-b"), S("+x"), S("+y"), S("+z")},
       {S("-a:"), S("-b:"), S("+x:"), S("+y:"), S("+z:")}},
      {"at the end of the hunk", {S(" k"), S("-a x"), S("+a y")}, {S(" k:"), S("-a x: 2,1"), S("+a y: 2,1")}},
      {"removed, added, removed, added",
       {S("-a"), S("+b"), S("-c"), S("+d")},
       {S("-a:"), S("+b:"), S("-c:"), S("+d:")}},
      {"two blocks",
       {S("-a"), S("+b"), S(" k"), S("-c"), S("+d")},
       {S("-a: 0,1"), S("+b: 0,1"), S(" k:"), S("-c: 0,1"), S("+d: 0,1")}},
      {"equal contents", {S("-same"), S("+same")}, {S("-same:"), S("+same:")}},
      {"a word inserted", {S("-a b"), S("+a new b")}, {S("-a b: 2,0"), S("+a new b: 2,4")}},
      {"end-of-file markers pair",
       {S("-a"), S("<x"), S("+b"), S(">y")},
       {S("-a: 0,1"), S("<x: 0,1"), S("+b: 0,1"), S(">y: 0,1")}},
      {"astral characters count twice",
       {S("-\xF0\x9F\x98\x80 x"), S("+\xF0\x9F\x98\x80 y")},
       {S("-\xF0\x9F\x98\x80 x: 3,1"), S("+\xF0\x9F\x98\x80 y: 3,1")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(describe(HunkWithMiniRanges::linesWithRanges(hunkOf(c.lines), kNever)), c.expected);
  }
}

TEST(IntraLineRanges, LongLinesGetNoRanges) {
  // One overlong line leaves its short partner without ranges as well.
  const QString longText = QString(10001, QLatin1Char('a'));
  const auto lines = HunkWithMiniRanges::linesWithRanges(hunkOf({S("-") + longText, S("+b")}), kNever);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_TRUE(lines[0]->miniDiffRanges().empty());
  EXPECT_TRUE(lines[1]->miniDiffRanges().empty());
}

TEST(IntraLineRanges, ACancelledPassGivesNoLines) {
  const Hunk hunk = hunkOf({S("-a"), S("-b"), S("+c"), S("+d")});
  int checks = 0;
  // The predicate counts its calls and answers false each time, since the count starts at 1 here.
  ASSERT_EQ(HunkWithMiniRanges::linesWithRanges(hunk, [&] { return ++checks < 0; }).size(), 4u);
  ASSERT_EQ(checks, 3);  // before the pairs, before the block, between its lines
  for (int cancelAt = 1; cancelAt <= checks; ++cancelAt) {
    SCOPED_TRACE(cancelAt);
    int asked = 0;
    // Once cancelAt is reached the answer stays true. The pass must then return an empty list, not
    // one with some lines marked.
    EXPECT_TRUE(HunkWithMiniRanges::linesWithRanges(hunk, [&] { return ++asked >= cancelAt; }).empty());
  }
  // Without pairs there is nothing to cancel.
  EXPECT_EQ(HunkWithMiniRanges::linesWithRanges(hunkOf({S(" a")}), [] { return true; }).size(), 1u);
}

TEST(IntraLineRanges, AnEmptyRangeMarksOneWholeCharacter) {
  struct Case {
    const char* name;
    QString content;
    TextRange range;
    TextRange mark;
  };
  // A mark may reach past the content: "ab" has two units, yet the empty range at 2 becomes {2,
  // 1}. The last two cases need length 2 because a surrogate pair, or a letter with its combining
  // accent, must not be split.
  const std::vector<Case> cases{
      {"a word", S("ab cd"), {3, 2}, {3, 2}},
      {"empty inside", S("ab cd"), {3, 0}, {3, 1}},
      {"empty at the end: the newline", S("ab"), {2, 0}, {2, 1}},
      {"empty before an astral character", S("a\xF0\x9F\x98\x80"), {1, 0}, {1, 2}},
      {"empty before a combined character", S("ae\xCC\x81"), {1, 0}, {1, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(miniDiffMarkRange(c.content, c.range), c.mark);
  }
}

}  // namespace
}  // namespace vantry
