/*
 * Checks how numbered delta lines are grouped into segments, how neighbouring context segments are
 * then joined, and when two cooked segments are equal. Small factories build the inputs, and one
 * helper drains a sequence through next() into a list, so that tables of cases can compare whole
 * results. One test takes its lines from a parsed delta instead and follows the old and the
 * updated side separately.
 */
#include "CompareTestSupport.h"

#include "GitCore/repository/ConflictMarkers.h"

#include "Keel2Core/compare/SimpleSegment.h"
#include "Keel2Core/merge/RawSegmentSequence.h"

#include <gtest/gtest.h>

namespace vantry {
namespace {

using LineType = RawDeltaLine::LineType;

RawDeltaLine line(LineType type, std::int64_t number, bool isEmpty = false) {
  return {type, number, isEmpty};
}

RawSegment segment(LineType type, std::int64_t lower, std::int64_t upper, bool isEmpty = false) {
  return {type, {lower, upper}, isEmpty};
}

// Works for both sequence types, as it needs only a next() that returns an optional segment. It
// stops at the first empty result, so it cannot show what later calls would return.
template <class Sequence>
std::vector<RawSegment> collect(Sequence sequence) {
  std::vector<RawSegment> result;
  while (const std::optional<RawSegment> next = sequence.next()) result.push_back(*next);
  return result;
}

constexpr LineType context = LineType::context;
constexpr LineType insertion = LineType::insertion;
constexpr LineType removal = LineType::removal;

TEST(RawSegmentSequence, Cases) {
  struct Case {
    const char* name;
    std::vector<RawDeltaLine> lines;
    std::vector<RawSegment> expected;
  };
  // The initial context segment includes the first line's own number, so 5 appears both in 1...5
  // and in the segment that follows, whatever type that line has. A run grows while the type stays
  // the same and the number does not fall: removals 1, 4, 3 give 1...4 and then 3...3, so the gap
  // between 1 and 4 does not split the run. A run that starts with an empty line numbered -1 is
  // not preceded by an initial segment.
  const std::vector<Case> cases{
      {"no lines, not even an initial segment", {}, {}},
      {"first line numbered 5 gets 1...5 first",
       {line(context, 5), line(context, 6)},
       {segment(context, 1, 5), segment(context, 5, 6)}},
      {"first line numbered 1 gets no initial segment", {line(context, 1)}, {segment(context, 1, 1)}},
      {"a run of removals is one segment",
       {line(removal, 7), line(removal, 8), line(removal, 9)},
       {segment(context, 1, 7), segment(removal, 7, 9)}},
      {"lines this side lacks stand alone",
       {line(insertion, -1, true), line(insertion, -1, true), line(insertion, -1, true)},
       {segment(insertion, -1, -1, true), segment(insertion, -1, -1, true),
        segment(insertion, -1, -1, true)}},
      {"a change of type ends the run",
       {line(context, 1), line(removal, 2), line(insertion, -1, true), line(context, 3), line(context, 4)},
       {segment(context, 1, 1), segment(removal, 2, 2), segment(insertion, -1, -1, true),
        segment(context, 3, 4)}},
      {"a following line of the run's type joins though marked empty",
       {line(insertion, 1), line(insertion, 2, true)},
       {segment(insertion, 1, 2)}},
      {"a line numbered below the run's last starts a new segment",
       {line(removal, 1), line(removal, 4), line(removal, 3), line(removal, -1, true)},
       {segment(removal, 1, 4), segment(removal, 3, 3), segment(removal, -1, -1, true)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(collect(RawSegmentSequence(c.lines)), c.expected);
  }
}

// One line numbered 3 yields two segments, the initial 1...3 and its own 3...3. The second check
// for an empty result matters because a sequence that started over after its end would pass the
// first.
TEST(RawSegmentSequence, StaysEndedOnceUsedUp) {
  RawSegmentSequence sequence({line(context, 3)});
  EXPECT_EQ(sequence.next(), segment(context, 1, 3));
  EXPECT_EQ(sequence.next(), segment(context, 3, 3));
  EXPECT_FALSE(sequence.next());
  EXPECT_FALSE(sequence.next());
}

TEST(RawSegmentSequence, ReadsBothSidesOfADelta) {
  // Old side: a b c d e; new side: a b X d e.
  const Delta delta =
      test::deltaOf({QStringLiteral(" b"), QStringLiteral("-c"), QStringLiteral("+X"), QStringLiteral(" d")});
  std::vector<RawDeltaLine> old;
  std::vector<RawDeltaLine> updated;
  // Each pair holds one delta line as seen from both sides, so the two lists stay equally long and
  // match by position.
  for (const RawDeltaLinePair& pair : makeRawDeltaLines(delta, true, ConflictMarkers::defaultMarkers())) {
    old.push_back(pair.old);
    updated.push_back(pair.updated);
  }
  // The inserted X has no line on the old side and stands there as an empty insertion numbered -1;
  // the removed c does the same on the updated side. One line goes and one comes, so the last
  // context line is numbered 3 on both.
  EXPECT_EQ(collect(RawSegmentSequence(old)),
            (std::vector<RawSegment>{segment(context, 1, 1), segment(removal, 2, 2),
                                     segment(insertion, -1, -1, true), segment(context, 3, 3)}));
  EXPECT_EQ(collect(RawSegmentSequence(updated)),
            (std::vector<RawSegment>{segment(context, 1, 1), segment(removal, -1, -1, true),
                                     segment(insertion, 2, 2), segment(context, 3, 3)}));
}

TEST(MergedRawSegmentSequence, JoinsRunsOfContext) {
  struct Case {
    const char* name;
    std::vector<RawSegment> segments;
    std::vector<RawSegment> expected;
  };
  // A joined segment takes the lower bound of the first and the upper bound of the last, even
  // across a gap: 7...7 and 20...21 become 7...21. Order matters for empty segments: an empty one
  // in front is passed on alone, while one after context is absorbed, so 1...2 and an empty 3...3
  // become a non-empty 1...3.
  const std::vector<Case> cases{
      {"consecutive context segments become one",
       {segment(context, 1, 5), segment(context, 5, 5), segment(removal, 6, 6), segment(context, 7, 7),
        segment(context, 20, 21)},
       {segment(context, 1, 5), segment(removal, 6, 6), segment(context, 7, 21)}},
      {"an empty context segment first passes unchanged",
       {segment(context, 3, 3, true), segment(context, 4, 6)},
       {segment(context, 3, 3, true), segment(context, 4, 6)}},
      {"an empty context segment after context is joined",
       {segment(context, 1, 2), segment(context, 3, 3, true)},
       {segment(context, 1, 3)}},
      {"other types pass unchanged",
       {segment(insertion, -1, -1, true), segment(insertion, -1, -1, true), segment(removal, 2, 4)},
       {segment(insertion, -1, -1, true), segment(insertion, -1, -1, true), segment(removal, 2, 4)}},
      {"nothing in, nothing out", {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(collect(MergedRawSegmentSequence(Stack<RawSegment>(c.segments))), c.expected);
  }
}

TEST(CookedSegment, Equality) {
  struct Case {
    const char* name;
    CookedSegment a;
    CookedSegment b;
    bool equal;
  };
  // The second number of a range is its length, not its end, so {3, 2} and {3, 1} start at the
  // same place and still differ. A missing range equals only another missing range.
  const std::vector<Case> cases{
      {"same type, no ranges", {context, std::nullopt}, {context, std::nullopt}, true},
      {"a range and none", {context, platform::TextRange{0, 2}}, {context, std::nullopt}, false},
      {"same ranges", {context, platform::TextRange{3, 2}}, {context, platform::TextRange{3, 2}}, true},
      {"other length", {context, platform::TextRange{3, 2}}, {context, platform::TextRange{3, 1}}, false},
      {"other type", {context, std::nullopt}, {removal, std::nullopt}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Comparing the result of == with the flag lets one table cover equal and unequal pairs, and
    // both go through operator==.
    EXPECT_EQ(c.a == c.b, c.equal);
  }
}

}  // namespace
}  // namespace vantry
