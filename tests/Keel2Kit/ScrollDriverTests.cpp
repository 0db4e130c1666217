#include "MergeFixture.h"

#include "Keel2Core/compare/TwoWayComparison.h"
#include "Keel2Kit/model/PaneIndex.h"
#include "Keel2Kit/panes/MergeToolScroller.h"

#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

using namespace vantry;
using platform::TextRange;
using test::MergeSegment;
using test::numberedLines;

namespace {

// Forty stretches of context, each followed by a conflict whose sides are
// of different lengths: every pane scrolls, the middle one drives.
std::vector<MergeSegment> longMerge() {
  std::vector<MergeSegment> segments;
  for (int i = 0; i < 40; ++i) {
    const QString context = numberedLines(QStringLiteral("context %1 line").arg(i), 12);
    segments.push_back({SegmentType::context, context, context, context});
    segments.push_back({SegmentType::conflict, numberedLines(QStringLiteral("left %1").arg(i), 3),
                        numberedLines(QStringLiteral("middle %1").arg(i), 2),
                        numberedLines(QStringLiteral("right %1").arg(i), 4)});
  }
  return segments;
}

class ScrollDriver : public test::MergeViewTest {
 protected:
  MergeToolTextViewController* pane(MergePane which) const { return view->pane(which); }
  std::int64_t anchorSegment(MergePane which) const { return pane(which)->scrollAnchor().segmentIndex; }
  QPoint belowTheKnob(QScrollBar* bar) const { return QPoint(bar->width() / 2, bar->height() - 40); }
};

TEST_F(ScrollDriver, APressOnAFollowersScrollBarMakesItDriveUntilTheRelease) {
  load(longMerge());
  ASSERT_EQ(view->scrollDriver().driver, pane(MergePane::middle));
  QScrollBar* bar = pane(MergePane::right)->textView()->verticalScrollBar();
  // A press below the knob pages the right pane; the others follow it.
  QTest::mousePress(bar, Qt::LeftButton, {}, belowTheKnob(bar));
  EXPECT_EQ(view->overridingScrollPositionDriver(), pane(MergePane::right));
  const int paged = bar->value();
  EXPECT_GT(paged, 0) << "not pulled back to the middle pane's place";
  // Dragging on: the right pane stays where the bar puts it.
  bar->setValue(paged + 2000);
  EXPECT_EQ(bar->value(), paged + 2000);
  for (const MergePane follower : {MergePane::left, MergePane::middle}) {
    EXPECT_EQ(anchorSegment(follower), anchorSegment(MergePane::right));
  }
  // A window that saw no press: the held scroll bar alone makes the right
  // pane drive, and only the left pane follows.
  view->setOverridingScrollPositionDriver(nullptr);
  const Keel2ViewController::ScrollDriver held = view->scrollDriver();
  EXPECT_EQ(held.driver, pane(MergePane::right));
  EXPECT_EQ(held.followers, std::vector<MergeToolTextViewController*>{pane(MergePane::left)});
  QTest::mouseRelease(bar, Qt::LeftButton, {}, belowTheKnob(bar));
  EXPECT_EQ(view->overridingScrollPositionDriver(), nullptr);
  EXPECT_EQ(view->scrollDriver().driver, pane(MergePane::middle));
}

TEST_F(ScrollDriver, AKeyInAPaneMakesItDriveUntilTheNextRelease) {
  load(longMerge());
  middle()->setFocus();
  select(1);
  QTest::keyClicks(middle(), QStringLiteral("x"));
  EXPECT_EQ(view->overridingScrollPositionDriver(), pane(MergePane::middle));
  QWidget* leftText = pane(MergePane::left)->textView()->viewport();
  QTest::mouseRelease(leftText, Qt::LeftButton, {}, QPoint(20, 20));
  EXPECT_EQ(view->overridingScrollPositionDriver(), nullptr);
  // A read-only pane too: it pages itself, and the others follow.
  MergeToolTextView* right = pane(MergePane::right)->textView();
  right->setFocus();
  QTest::keyClick(right, Qt::Key_PageDown);
  EXPECT_EQ(view->overridingScrollPositionDriver(), pane(MergePane::right));
  EXPECT_GT(right->scrollY(), 0);
  EXPECT_EQ(anchorSegment(MergePane::middle), anchorSegment(MergePane::right));
}

// Two panes of which the right is the taller, so it drives; the left holds
// one line found nowhere else, near its end.
class CompareScrollDriver : public ::testing::Test {
 protected:
  void SetUp() override {
    QString left;
    QString right;
    for (int i = 0; i < 400; ++i) {
      const QString line = QStringLiteral("line %1 of the file\n").arg(i);
      left += i == 350 ? QStringLiteral("the needle\n") : line;
      right += line;
      if (i % 50 == 10) right += QStringLiteral("added\nadded again\n");
    }
    const auto texts = compareTexts(left, right, false, true, true);
    ASSERT_TRUE(texts);
    view = std::make_unique<Keel2ViewController>();
    view->resize(900, 500);
    view->show();
    QApplication::processEvents();
    view->load(*texts);
    QApplication::processEvents();
  }
  MergeToolTextView* text(Side side) const { return view->pane(mergePane(side))->textView(); }

  std::unique_ptr<Keel2ViewController> view;
};

TEST_F(CompareScrollDriver, AFindInAFollowerBringsTheOtherPaneAlong) {
  ASSERT_EQ(view->scrollDriver().driver, view->pane(MergePane::right));
  MergeToolTextView* left = text(Side::left);
  ASSERT_TRUE(left->findNext(QStringLiteral("the needle")));
  const QRectF found = left->boundingRect(left->selectedRange());
  EXPECT_GE(found.top(), left->scrollY());
  EXPECT_LE(found.bottom(), left->scrollY() + left->viewport()->height()) << "the found line stays in sight";
  EXPECT_EQ(view->overridingScrollPositionDriver(), nullptr);
  EXPECT_EQ(view->pane(MergePane::right)->scrollAnchor().segmentIndex,
            view->pane(MergePane::left)->scrollAnchor().segmentIndex);
}

}  // namespace
