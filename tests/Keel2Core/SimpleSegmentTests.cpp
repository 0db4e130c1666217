/*
 * Checks how diff lines turn into per-side line records, how records are grouped into runs, and
 * which segments come out for the left and right side. The first test goes from diff lines
 * straight to segments, while the other two look at the records and at the run iterator with small
 * inputs. A line that one side lacks still has a record or segment there, flagged as empty, which
 * lets the two sides be matched by position.
 */
#include "CompareTestSupport.h"

#include "GitCore/repository/ConflictMarkers.h"
#include "Keel2Core/compare/RawLineRunIterator.h"
#include "Keel2Core/compare/SimpleSegment.h"

#include <gtest/gtest.h>

namespace vantry {
namespace {

using LineType = RawDeltaLine::LineType;
using test::deltaOf;

QString describe(const std::vector<SimpleSegment>& segments) {
  QStringList parts;
  for (const SimpleSegment& segment : segments) {
    parts << QStringLiteral("%1 %2 %3%4")
                 .arg(segmentTypeName(segment.type))
                 .arg(segment.lineNumberRange.location)
                 .arg(segment.lineNumberRange.length)
                 .arg(segment.isEmpty ? QStringLiteral(" empty") : QString());
  }
  return parts.join(QStringLiteral(", "));
}

SimpleSegments segmentsOf(const QStringList& lines) {
  // Only the delta is filled in; the expected segments have to follow from it alone.
  return makeSimpleSegments(DiffToolData{QString(), QString(), std::nullopt, deltaOf(lines)});
}

TEST(SimpleSegments, Cases) {
  struct Case {
    const char* name;
    QStringList lines;
    const char* left;
    const char* right;
  };
  const std::vector<Case> cases{
      {"a changed line",
       {QStringLiteral(" a"), QStringLiteral("-b"), QStringLiteral("+B"), QStringLiteral(" c")},
       "context 1 1, removal 2 1, insertion 3 0 empty, context 3 1",
       "context 1 1, removal 2 0 empty, insertion 2 1, context 3 1"},
      {"three added lines leave one filler",
       {QStringLiteral(" a"), QStringLiteral("+1"), QStringLiteral("+2"), QStringLiteral("+3")},
       "context 1 1, insertion 2 0 empty",
       "context 1 1, insertion 2 3"},
      {"added first lines",
       {QStringLiteral("+1"), QStringLiteral(" a")},
       "insertion 1 0 empty, context 1 1",
       "insertion 1 1, context 2 1"},
      {"end-of-file markers",
       {QStringLiteral("-a"), QStringLiteral("<"), QStringLiteral("+a"), QStringLiteral(">")},
       "removal 1 1, insertion 2 0 empty",
       "removal 1 0 empty, insertion 1 1"},
      {"no hunks", {}, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const SimpleSegments segments = segmentsOf(c.lines);
    EXPECT_EQ(describe(segments.left), QString::fromUtf8(c.left));
    EXPECT_EQ(describe(segments.right), QString::fromUtf8(c.right));
  }
}

TEST(RawDeltaLines, OffsetsAndMarkers) {
  const ConflictMarkers& markers = ConflictMarkers::defaultMarkers();
  const Delta delta =
      deltaOf({QStringLiteral("+<<<<<<< ours"), QStringLiteral("+ <<<<<<<"), QStringLiteral("+======="),
               QStringLiteral(" a"), QStringLiteral("="), QStringLiteral(" b")});
  // Six diff lines give five records, because the "=" line has none of its own. Index 4 is
  // therefore " b".
  const auto off = makeRawDeltaLines(delta, false, markers);
  ASSERT_EQ(off.size(), 5u);
  EXPECT_EQ(off[0].old.type, LineType::insertion);
  const auto on = makeRawDeltaLines(delta, true, markers);
  EXPECT_EQ(on[0].old.type, LineType::conflictStart);
  // A recognised marker sets the type on both sides, although the line was added and the old side
  // has it only as an empty record.
  EXPECT_EQ(on[0].updated.type, LineType::conflictStart);
  EXPECT_EQ(on[1].old.type, LineType::insertion);  // a blank before the marker
  EXPECT_EQ(on[2].updated.type, LineType::conflictDivider);
  EXPECT_TRUE(on[0].old.isEmpty);
  EXPECT_FALSE(on[0].updated.isEmpty);
  // After the no-newline marker every number is one lower.
  EXPECT_EQ(on[3].old.lineNumber, 1);
  EXPECT_EQ(on[4].old.lineNumber, 1);
}

TEST(RawLineRunIterator, ConflictBlocks) {
  const auto record = [](LineType type, std::int64_t number) {
    // A negative number stands for a line this side does not have, which also sets the empty flag.
    return RawDeltaLine{type, number, number < 0};
  };
  // Old side: a block whose second half holds only lines the old side lacks.
  RawLineRunIterator old({record(LineType::conflictStart, -1), record(LineType::context, 1),
                          record(LineType::conflictDivider, -1), record(LineType::insertion, -1),
                          record(LineType::conflictEnd, -1)},
                         false);
  const auto first = old.next();
  ASSERT_TRUE(first);
  ASSERT_EQ(first->size(), 1u);
  EXPECT_EQ((*first)[0].type, LineType::conflictContent);
  EXPECT_FALSE(old.next());

  // New side: an empty first half returns the second half directly.
  RawLineRunIterator updated({record(LineType::conflictStart, 1), record(LineType::conflictDivider, 2),
                              record(LineType::insertion, 3), record(LineType::conflictEnd, 4)},
                             true);
  const auto run = updated.next();
  ASSERT_TRUE(run);
  ASSERT_EQ(run->size(), 1u);
  EXPECT_EQ((*run)[0].type, LineType::conflictContent);
  EXPECT_EQ((*run)[0].lineNumber, 3);
  EXPECT_FALSE(updated.next());
}

}  // namespace
}  // namespace vantry
