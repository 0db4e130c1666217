#include "MergeFixture.h"

#include "Keel2Core/compare/TwoWayComparison.h"
#include "Keel2Kit/model/PaneIndex.h"
#include "platform/ui/controls/FocusRing.h"

#include <QTest>

#include <gtest/gtest.h>

using namespace vantry;

namespace {

class PaneFocus : public test::MergeViewTest {};

// A comparison's panes are read-only and draw no caret: the pane the keys
// reach rings itself, and only that one.
TEST_F(PaneFocus, TheFocusedPaneOfAComparisonShowsARing) {
  load(*compareTexts(QStringLiteral("a\nb\n"), QStringLiteral("a\nc\n"), false, true, true));
  view->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
  const auto edge = [](MergeToolTextView* pane) {
    return pane->grab().toImage().pixelColor(pane->width() / 2, 0);
  };
  MergeToolTextView* left = view->pane(MergePane::left)->textView();
  MergeToolTextView* right = view->pane(MergePane::right)->textView();
  ASSERT_FALSE(left->isEditable());
  const QColor ring = platform::ui::FocusRing::color(left->palette());
  for (MergeToolTextView* focused : {left, right}) {
    SCOPED_TRACE(focused == left ? "left" : "right");
    focused->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(focused->hasFocus());
    MergeToolTextView* other = focused == left ? right : left;
    EXPECT_EQ(edge(focused), ring);
    EXPECT_NE(edge(other), ring);
  }
}

// The merge's middle pane is edited and shows its caret: no ring is laid
// over its text, which reaches its edges as before.
TEST_F(PaneFocus, AnEditablePaneShowsItsCaretInstead) {
  load(std::vector<test::MergeSegment>{
      {SegmentType::context, QStringLiteral("a\n"), QStringLiteral("a\n"), QStringLiteral("a\n")},
      {SegmentType::conflict, QStringLiteral("l\n"), QString(), QStringLiteral("r\n")}});
  view->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
  MergeToolTextView* middle = view->pane(MergePane::middle)->textView();
  ASSERT_TRUE(middle->isEditable());
  middle->setFocus(Qt::TabFocusReason);
  ASSERT_TRUE(middle->hasFocus());
  const QColor ring = platform::ui::FocusRing::color(middle->palette());
  EXPECT_NE(middle->grab().toImage().pixelColor(middle->width() / 2, 0), ring);
}

}  // namespace
