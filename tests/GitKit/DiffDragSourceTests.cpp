/*
 * Tests dragging selected text out of the diff view, and the conversion between drag source types
 * and their raw strings. A press inside the selection has to stay undecided: movement turns it
 * into a drag, a release into a plain click that sets the caret. A press elsewhere goes to
 * ordinary selecting. The tests send real mouse events to the viewport and look for a QDrag among
 * the view's children.
 */
#include "GitKit/diffview/DiffDragSource.h"

#include "tests/GitKit/DiffTextViewFixture.h"

#include <QDrag>
#include <QMimeData>

using platform::TextRange;
using vantry::test::S;

namespace vantry {
namespace {

TEST(DiffDragSourceType, RawValuesAreTheCaseNamesAndNothingElse) {
  struct Case {
    const char* text;
    std::optional<DiffDragSourceType> type;
  };
  // The match is exact: a capital, a trailing space or a plural ending gives no type.
  const std::vector<Case> cases{
      {"unstaged", DiffDragSourceType::unstaged},
      {"staged", DiffDragSourceType::staged},
      {"stashed", DiffDragSourceType::stashed},
      {"conflict", DiffDragSourceType::conflict},
      {"commit", DiffDragSourceType::commit},
      {"Staged", std::nullopt},
      {"", std::nullopt},
      {"staged ", std::nullopt},
      {"commits", std::nullopt},
  };
  for (const Case& each : cases) {
    SCOPED_TRACE(each.text);
    EXPECT_EQ(diffDragSourceTypeFromRawValue(S(each.text)), each.type);
    // Known names must also convert back to the same string.
    if (each.type) {
      EXPECT_EQ(rawValue(*each.type), S(each.text));
    }
  }
}

using DiffTextDragTest = test::DiffTextViewTest;

// Just inside the first selected character, in the viewport's pixels.
QPoint insideSelection(const DiffTextView& view) {
  // Measures the first selected character and moves one pixel in from its left edge. Text
  // rectangles are in document coordinates, so the scroll offset is subtracted to get a viewport
  // position.
  const QRectF first = view.boundingRect(TextRange{view.selectedRange().location, 1});
  return (QPointF(first.left() + 1, first.center().y()) - view.contentOffset()).toPoint();
}

TEST_F(DiffTextDragTest, DraggingTheSelectionStartsADragFromTheView) {
  const TextRange selection{indexOf("A\n"), 2};
  view->setSelectedRange(selection);
  const QPoint start = insideSelection(*view);
  QTest::mousePress(view->viewport(), Qt::LeftButton, {}, start);
  // The press alone must keep the selection, or there would be nothing left to drag.
  EXPECT_EQ(view->selectedRange(), selection);
  // Four pixels beyond the platform's drag threshold, so the move counts as a drag whatever that
  // setting is.
  QTest::mouseMove(view->viewport(), start + QPoint(QApplication::startDragDistance() + 4, 0));

  // A QDrag is a child of its source object, which is why it can be found from the view.
  const auto* drag = view->findChild<QDrag*>();
  ASSERT_NE(drag, nullptr);
  EXPECT_EQ(drag->source(), view);
  EXPECT_EQ(drag->mimeData()->text(), S("A\n"));
  EXPECT_EQ(view->selectedRange(), selection);
  EXPECT_EQ(dynamic_cast<DiffDragSource*>(drag->source())->diffDragSourceType(), DiffDragSourceType::commit);
}

TEST_F(DiffTextDragTest, AClickInsideTheSelectionPutsTheCaretThere) {
  view->setSelectedRange(TextRange{indexOf("A\n"), 2});
  const QPoint point = insideSelection(*view);
  // Taken before the click, with the scroll offset added back to return to document coordinates.
  const qsizetype position = view->characterIndexAt(point + view->contentOffset());
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, point);
  // The press left the selection alone, so it is the release that collapses it to a caret.
  EXPECT_EQ(view->selectedRange(), (TextRange{position, 0}));
  EXPECT_EQ(view->findChild<QDrag*>(), nullptr);
}

TEST_F(DiffTextDragTest, APressOutsideTheSelectionSelectsAsBefore) {
  view->setSelectedRange(TextRange{indexOf("A\n"), 2});
  const TextRange other{indexOf("y\n"), 1};
  const QPoint from = (view->boundingRect(other).topLeft() - view->contentOffset()).toPoint() + QPoint(1, 2);
  QTest::mousePress(view->viewport(), Qt::LeftButton, {}, from);
  // Here the old selection goes on the press itself, without waiting for the release.
  EXPECT_EQ(view->selectedRange().length, 0);
  QTest::mouseMove(view->viewport(), from + QPoint(40, 0));
  // The move is long, yet it extends a selection and starts no drag.
  QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, from + QPoint(40, 0));
  EXPECT_EQ(view->findChild<QDrag*>(), nullptr);
}

}  // namespace
}  // namespace vantry
