/*
 * Builds texts of typed segments and checks the wording that ChangeSummary gives for a selection
 * among them, then checks a toolbar item that takes its text from a live compare view. The first
 * test needs no view: a summary is made from a left text, a right text and an optional selected
 * segment index. The second drives one view through nothing loaded, two changes and identical
 * sides, reading the item after each step. Events are pumped after each load before the item is
 * read.
 */
#include "Keel2Core/compare/SegmentAttributes.h"
#include "Keel2Core/compare/TwoWayComparison.h"
#include "Keel2Kit/compare/ChangeSummaryToolbarItem.h"
#include "Keel2Kit/compare/Keel2ViewController.h"

#include <QApplication>

#include <gtest/gtest.h>

using namespace vantry;
using platform::AttributedString;

namespace {

// A text of one line per segment, numbered in order, of the given types.
AttributedString segments(const std::vector<SegmentType>& types) {
  AttributedString text;
  // The index serves both as the segment's number and in its line, so a position in `types` is the
  // index a case selects by.
  for (std::size_t index = 0; index < types.size(); ++index)
    text.append(makeSegmentRun(QStringLiteral("line %1\n").arg(index), std::int64_t(index), types[index]));
  return text;
}

}  // namespace

TEST(ChangeSummary, TextSaysWhereTheSelectionIsAmongTheChanges) {
  using enum SegmentType;
  const AttributedString twoChanges = segments({context, modification, context, insertion, context});
  // Segments 0, 2 and 3 are changes, and 0 and 3 of them conflicts. Selecting 3 therefore reads as
  // conflict 2 of 2, and selecting 2 as change 2 of 3.
  const AttributedString withConflicts = segments({conflict, context, modification, conflict});
  struct Case {
    const char* name;
    AttributedString text;
    std::optional<std::int64_t> selectedSegment;
    // When set, this replaces the total of conflicts but not the position: segment 0 stays
    // conflict 1, now of 5 instead of 2.
    std::optional<std::int64_t> sessionConflicts;
    std::optional<QString> expected;
  };
  const std::vector<Case> cases{
      {"no changes", segments({context}), 0, std::nullopt, std::nullopt},
      {"nothing selected", twoChanges, std::nullopt, std::nullopt, QStringLiteral("2 changes")},
      {"context selected", twoChanges, 2, std::nullopt, QStringLiteral("2 changes")},
      {"one change", segments({context, insertion}), 0, std::nullopt, QStringLiteral("1 change")},
      {"the second change", twoChanges, 3, std::nullopt, QStringLiteral("Change 2 of 2")},
      {"a conflict wins over its change number", withConflicts, 3, std::nullopt,
       QStringLiteral("Conflict 2 of 2")},
      {"a session's conflict count", withConflicts, 0, 5, QStringLiteral("Conflict 1 of 5")},
      {"a change beside conflicts", withConflicts, 2, std::nullopt, QStringLiteral("Change 2 of 3")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ChangeSummary::of(c.text, c.text, c.selectedSegment).text(c.sessionConflicts), c.expected);
  }
  // A removal may have a run on the left only: it still counts once.
  EXPECT_EQ(ChangeSummary::of(segments({context, removal}), segments({context}), std::nullopt).changeCount,
            1);
}

TEST(ChangeSummary, TheItemFollowsTheCompareView) {
  Keel2ViewController view;
  view.resize(800, 400);
  view.show();
  ChangeSummaryToolbarItem item;
  item.setKeel2ViewController(&view);
  EXPECT_FALSE(item.isShown()) << "nothing loaded";

  const std::optional<DiffToolAttributedStrings> texts =
      compareTexts(QStringLiteral("a\nb\nc\nd\ne\n"), QStringLiteral("a\nB\nc\nd\nE\n"), false, false, true);
  ASSERT_TRUE(texts);
  view.load(*texts);
  QApplication::processEvents();
  EXPECT_TRUE(item.isShown());
  EXPECT_EQ(item.text(), QStringLiteral("Change 1 of 2"));
  // No events are pumped before the next check, so the item has to follow a step between changes
  // at once.
  view.nextChange();
  EXPECT_EQ(item.text(), QStringLiteral("Change 2 of 2"));

  DiffToolAttributedStrings same;
  // Both sides share one text of a single context segment, which leaves no change to count.
  same.left = same.right =
      std::make_shared<const AttributedString>(makeContextAttributedString(QStringLiteral("a\n")));
  view.load(same);
  QApplication::processEvents();  // the recount follows the edits on the next turn
  EXPECT_FALSE(item.isShown());
  EXPECT_TRUE(item.text().isEmpty());
}
