#include "MergeFixture.h"

#include "Keel2Core/compare/TwoWayComparison.h"
#include "Keel2Kit/model/PaneIndex.h"

#include <QScrollBar>

#include <gtest/gtest.h>

#include <cmath>

using namespace vantry;
using test::MergeSegment;

namespace {

QString s(const char* text) { return QString::fromUtf8(text); }

class ChangeReveal : public test::MergeViewTest {
 protected:
  MergeToolTextViewController* pane(MergePane which) const { return view->pane(which); }
  std::int64_t selected() const { return pane(MergePane::left)->textView()->selectedEntryIndex(); }

  // Where the selected change's first line is in `which`'s viewport, in
  // pixels from its top.
  double onScreen(MergePane which) const {
    const std::optional<QRectF> rect = pane(which)->rect(selected());
    return rect ? rect->top() - pane(which)->textView()->scrollY() : std::nan("");
  }

  // The change in sight of `which` with the context the text allows above
  // and below it.
  void expectContext(MergePane which) const {
    MergeToolTextView* text = pane(which)->textView();
    const std::optional<QRectF> rect = pane(which)->rect(selected());
    ASSERT_TRUE(rect);
    const double line =
        text->lineFragmentRect(
                rangeOfSegmentIndex(text->textStorage()->attributedString(), selected())->location)
            .height();
    ASSERT_GT(line, text->defaultLineHeight() / 2);
    const double context = MergeToolTextView::kChangeContextLines * line;
    const double top = text->scrollY();
    const double height = text->viewport()->height();
    const double maximum = text->verticalScrollBar()->maximum();
    if (top > 0) {
      EXPECT_GE(rect->top() - top, context - 1) << "context above";
    }
    if (top < maximum && rect->height() + 2 * context <= height) {
      EXPECT_GE(top + height - rect->bottom(), context - 1) << "context below";
    }
    EXPECT_LT(rect->top(), top + height) << "in sight";
  }
};

// Changes every 37 lines of 400; each change one to four lines long.
std::pair<QString, QString> longFiles() {
  QString left;
  QString right;
  for (int i = 0; i < 400; ++i) {
    const QString line = s("line %1 with its words\n").arg(i);
    left += line;
    right += i % 37 == 20 ? s("changed %1\n").arg(i).repeated(1 + (i / 37) % 4) : line;
  }
  return {left, right};
}

TEST_F(ChangeReveal, NextAndPreviousChangeShowContextAroundTheChange) {
  const auto [left, right] = longFiles();
  std::optional<DiffToolAttributedStrings> texts = compareTexts(left, right, false, true, true);
  ASSERT_TRUE(texts);
  load(*texts);
  const std::int64_t first = selected();
  int steps = 0;
  do {
    SCOPED_TRACE(steps);
    view->nextChange();
    QApplication::processEvents();
    for (const MergePane which : {MergePane::left, MergePane::right}) {
      SCOPED_TRACE(which == MergePane::left ? "left" : "right");
      expectContext(which);
    }
  } while (selected() != first && ++steps < 30);
  EXPECT_GT(steps, 5);
  for (int back = 0; back < 4; ++back) {
    SCOPED_TRACE(back);
    view->previousChange();
    QApplication::processEvents();
    expectContext(MergePane::right);
  }
}

TEST_F(ChangeReveal, TheThreePanesOfAMergeShowTheChangeOnOneLine) {
  std::vector<MergeSegment> segments;
  for (int block = 0; block < 12; ++block) {
    const QString context = test::numberedLines(s("context %1").arg(block), 30);
    segments.push_back({SegmentType::context, context, context, context});
    const QString left = test::numberedLines(s("left %1").arg(block), 1 + block % 3);
    const QString right = test::numberedLines(s("right %1").arg(block), 1 + (block + 1) % 3);
    if (block % 2)
      segments.push_back({SegmentType::conflict, left, s(""), right});
    else
      segments.push_back({SegmentType::modification, left, right, right});
  }
  load(segments);
  for (int step = 0; step < 10; ++step) {
    SCOPED_TRACE(step);
    view->nextChange(true);
    QApplication::processEvents();
    const double middle = onScreen(MergePane::middle);
    ASSERT_FALSE(std::isnan(middle));
    for (const MergePane side : {MergePane::left, MergePane::right}) {
      SCOPED_TRACE(side == MergePane::left ? "left" : "right");
      // Level wherever the side's text lets it scroll so far.
      const MergeToolTextView* text = pane(side)->textView();
      if (text->scrollY() > 0 && text->scrollY() < text->verticalScrollBar()->maximum()) {
        EXPECT_NEAR(onScreen(side), middle, 1);
      }
    }
    expectContext(MergePane::middle);
  }
}

// Panes of one height: a conflict of one line on each side is one
// placeholder line in the middle. Opened at its first conflict, stepped to
// the next and scrolled from there, the three panes show every row at one
// height; the followers must not drift off the driver wherever they scroll
// partly by ratio.
TEST_F(ChangeReveal, RowsOfPanesOfOneHeightStayLevelAfterAJumpAndAScroll) {
  std::vector<MergeSegment> segments;
  for (int block = 0; block < 12; ++block) {
    const QString context = test::numberedLines(s("context %1").arg(block), 40);
    segments.push_back({SegmentType::context, context, context, context});
    segments.push_back({SegmentType::conflict, s("left %1\n").arg(block), s(""), s("right %1\n").arg(block)});
  }
  load(segments);
  MergeToolTextView* driver = pane(MergePane::middle)->textView();
  ASSERT_DOUBLE_EQ(pane(MergePane::left)->scrollMetrics().textHeight,
                   pane(MergePane::middle)->scrollMetrics().textHeight);
  // Where the first row of the segment at the middle pane's centre is in
  // each pane's viewport.
  const auto expectLevel = [&] {
    const qsizetype at =
        driver->characterIndexAt(QPointF(10, driver->scrollY() + driver->viewport()->height() / 2.0));
    const std::int64_t centred = segmentIndexAt(driver->textStorage()->attributedString(), at);
    const std::optional<QRectF> middle = pane(MergePane::middle)->rect(centred);
    ASSERT_TRUE(middle);
    for (const MergePane side : {MergePane::left, MergePane::right}) {
      SCOPED_TRACE(side == MergePane::left ? "left" : "right");
      const std::optional<QRectF> rect = pane(side)->rect(centred);
      ASSERT_TRUE(rect);
      EXPECT_NEAR(rect->top() - pane(side)->textView()->scrollY(), middle->top() - driver->scrollY(), 1);
    }
  };
  {
    SCOPED_TRACE("opened at the first conflict");
    ASSERT_GT(driver->scrollY(), 0);
    expectLevel();
  }
  view->nextConflict();
  QApplication::processEvents();
  for (int step = 0; step < 12; ++step) {
    SCOPED_TRACE(step);
    expectLevel();
    driver->setScrollY(driver->scrollY() + 3 * driver->defaultLineHeight());
    QApplication::processEvents();
  }
}

}  // namespace
