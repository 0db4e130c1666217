/*
 * Checks stepping between changes and conflicts in a text whose runs carry numbered segments. A
 * table row names the segment types, the operation and the start; check builds the text, run picks
 * the matching function, and the resulting step is compared field by field. A step tells which
 * segment is selected, whether the search went round the end or the start, and whether to move to
 * a neighbouring file instead. The last test calls the functions directly, for a missing text and
 * for numbers with gaps.
 */
#include "Keel2Kit/model/ChangeNavigation.h"

#include "Keel2Core/compare/SegmentAttributes.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using namespace vantry;
using namespace vantry::changeNavigation;
using platform::AttributedString;

namespace {

using C = SegmentType;

// One line per segment, numbered from 0 unless `indexes` says otherwise.
AttributedString text(const std::vector<SegmentType>& types, std::vector<std::int64_t> indexes = {}) {
  AttributedString result;
  for (size_t i = 0; i < types.size(); ++i) {
    // When indexes are given there must be at least one per type, since the loop runs over the
    // types and reads both by the same position.
    const std::int64_t index = indexes.empty() ? std::int64_t(i) : indexes[i];
    result.append(makeSegmentRun(QStringLiteral("line %1\n").arg(index), index, types[i]));
  }
  return result;
}

enum class Op { next, previous, last, nextConflict, previousConflict };

struct Case {
  std::string name;
  std::vector<SegmentType> types;
  Op op;
  std::int64_t from;
  bool wrap;
  Step expected;
};

// The wrap flag reaches just the two plain change steps. The conflict steps take no such argument
// and go round regardless, and the last change needs no start either, so those table columns have
// no effect there.
Step run(const Segments& segments, Op op, std::int64_t from, bool wrap) {
  switch (op) {
    case Op::next:
      return nextChange(segments, from, wrap);
    case Op::previous:
      return previousChange(segments, from, wrap);
    case Op::last:
      return lastChange(segments);
    case Op::nextConflict:
      return nextConflict(segments, from);
    case Op::previousConflict:
      return previousConflict(segments, from);
  }
  // Not reached for the listed operations; it gives the function a value on the path after the
  // switch.
  return {};
}

void check(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const AttributedString t = text(c.types);
    const Step step = run(Segments(&t), c.op, c.from, c.wrap);
    EXPECT_EQ(step.selected, c.expected.selected);
    EXPECT_EQ(step.loop, c.expected.loop);
    EXPECT_EQ(step.fileChange, c.expected.fileChange);
  }
}

}  // namespace

TEST(ChangeNavigation, NoChange) {
  const std::vector<SegmentType> one = {C::context};
  // Several context segments in a row never occur in a comparison, but a
  // pass over them must still end: a wrapping step restarts at most once.
  const std::vector<SegmentType> many = {C::context, C::context, C::context};
  // The two directions differ without wrapping: next from a lone context run asks for no file
  // change, while previous asks for the previous file. With wrapping, a single context run reports
  // no loop, but three of them report the restart even though nothing is selected.
  check({
      {"next, wrapping: nothing", one, Op::next, 0, true, {}},
      {"next, not wrapping: nothing, no file change", one, Op::next, 0, false, {}},
      {"first change after loading: nothing", one, Op::next, -1, true, {}},
      {"previous, wrapping: nothing", one, Op::previous, 0, true, {}},
      {"previous, not wrapping: the previous file",
       one,
       Op::previous,
       0,
       false,
       {{}, Loop::none, FileChange::previous}},
      {"last change: nothing", one, Op::last, 0, true, {}},
      {"next over context only ends after one restart",
       many,
       Op::next,
       0,
       true,
       {{}, Loop::toTop, FileChange::none}},
      {"previous over context only ends after one restart",
       many,
       Op::previous,
       0,
       true,
       {{}, Loop::toBottom, FileChange::none}},
      {"last change over context only ends", many, Op::last, 0, true, {{}, Loop::toBottom, FileChange::none}},
  });
}

TEST(ChangeNavigation, OneChange) {
  const std::vector<SegmentType> t = {C::context, C::insertion, C::context};
  // Starting at -1 makes segment 0 the first one examined, so a change there would not be skipped.
  // A wrapping step from the sole change comes back to it, and the loop value is what tells this
  // from not having moved.
  check({
      {"first change after loading", t, Op::next, -1, true, {1}},
      {"next from the change loops to the same change", t, Op::next, 1, true, {1, Loop::toTop}},
      {"next from the change, not wrapping: the next file",
       t,
       Op::next,
       1,
       false,
       {{}, Loop::none, FileChange::next}},
      {"previous from the change loops to the same change", t, Op::previous, 1, true, {1, Loop::toBottom}},
      {"previous from the change, not wrapping: the previous file",
       t,
       Op::previous,
       1,
       false,
       {{}, Loop::none, FileChange::previous}},
      {"last change", t, Op::last, 0, true, {1}},
  });
}

TEST(ChangeNavigation, WrapAround) {
  const std::vector<SegmentType> t = {C::context, C::insertion, C::context,
                                      C::removal, C::context,   C::modification};
  // From 5 the forward search runs off the end, restarts at 0, passes the context run and selects
  // 1. A start of 40 matches no segment and takes the same route, so a stale selection still leads
  // to a change.
  check({
      {"next steps over context", t, Op::next, 1, true, {3}},
      {"next from context", t, Op::next, 4, true, {5}},
      {"next from the last change wraps to the first", t, Op::next, 5, true, {1, Loop::toTop}},
      {"previous steps over context", t, Op::previous, 5, true, {3}},
      {"previous from the first change wraps to the last", t, Op::previous, 1, true, {5, Loop::toBottom}},
      {"last change is the final segment", t, Op::last, 0, true, {5}},
      {"a start past the end wraps", t, Op::next, 40, true, {1, Loop::toTop}},
  });
}

TEST(ChangeNavigation, Conflicts) {
  const std::vector<SegmentType> t = {C::context, C::conflict, C::insertion, C::conflict, C::context};
  const std::vector<SegmentType> none = {C::context, C::insertion, C::context};
  // From 1 the insertion at 2 is passed over and 3 is selected. From 3 the search passes 4,
  // restarts and gets to 1.
  check({
      {"next conflict skips plain changes", t, Op::nextConflict, 1, true, {3}},
      {"next conflict wraps", t, Op::nextConflict, 3, true, {1, Loop::toTop}},
      {"previous conflict wraps", t, Op::previousConflict, 1, true, {3, Loop::toBottom}},
      {"a conflict is also a change", t, Op::next, 0, true, {1}},
      {"no conflict: next ends after one restart", none, Op::nextConflict, 0, true, {{}, Loop::toTop}},
      {"no conflict: previous ends after one restart",
       none,
       Op::previousConflict,
       2,
       true,
       {{}, Loop::toBottom}},
  });
}

TEST(ChangeNavigation, MissingTextAndGaps) {
  const Segments missing(nullptr);
  EXPECT_EQ(nextChange(missing, 0, true), Step{});
  EXPECT_EQ(nextChange(missing, 0, false), Step{});
  EXPECT_EQ(previousChange(missing, 0, true), Step{});
  // The extra parentheses keep the commas inside the braces from being read as separate macro
  // arguments.
  EXPECT_EQ((previousChange(missing, 0, false)), (Step{{}, Loop::none, FileChange::previous}));
  EXPECT_EQ(lastChange(missing), Step{});
  EXPECT_EQ(previousConflict(missing, 3), Step{});

  // Indexes 0, 1, 4, 5: a forward step ends at the first index no run
  // carries, a backward step passes over it.
  const AttributedString gaps = text({C::context, C::insertion, C::removal, C::context}, {0, 1, 4, 5});
  const Segments segments(&gaps);
  // Forward from 1, number 2 has no run, so the search restarts and returns to 1 without getting
  // to the removal at 4. Backward from 4, the unused numbers 3 and 2 are passed over and 1 is
  // selected with no loop. Forward stepping therefore relies on consecutive numbers.
  EXPECT_EQ((nextChange(segments, 1, true)), (Step{1, Loop::toTop}));
  EXPECT_EQ(previousChange(segments, 5, true), Step{4});
  EXPECT_EQ(previousChange(segments, 4, true), Step{1});
}
