#include "MergeFixture.h"

#include "Keel2Core/compare/TwoWayComparison.h"
#include "Keel2Kit/model/PaneIndex.h"
#include "Keel2Kit/panes/MergeToolScroller.h"

#include <QImage>
#include <QScrollBar>
#include <QStyle>
#include <QStyleFactory>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace vantry;
using test::MergeSegment;
using test::numberedLines;

namespace {

// Long enough for every pane to scroll; the only change is at the top, so
// the middle of every pane shows plain context.
std::vector<MergeSegment> mergeWithOneConflict() {
  const QString context = numberedLines(QStringLiteral("context line"), 300);
  return {{SegmentType::conflict, QStringLiteral("left\n"), QStringLiteral("middle\n"),
           QStringLiteral("right\n")},
          {SegmentType::context, context, context, context}};
}

class PaneScrollBars : public test::MergeViewTest, public ::testing::WithParamInterface<bool> {
 protected:
  void showDark() {
    view = std::make_unique<Keel2ViewController>();
    view->setAppearance(GetParam());
    view->resize(1200, 500);
    view->show();
    QApplication::processEvents();
  }
  // The right edge of a pane without a scroll bar, from the text view's
  // frame inwards, as far as a scroll bar would reach: all text background.
  void expectTextUpToTheFrame(MergePane which) {
    MergeToolTextView* text = view->pane(which)->textView();
    EXPECT_EQ(text->viewport()->geometry().right(), text->width() - 1 - text->frameWidth());
    const QImage image = text->grab().toImage();
    const int standardWidth = text->QWidget::style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, text);
    const int y = image.height() / 2;
    for (int x = image.width() - text->frameWidth() - 2 * standardWidth;
         x < image.width() - text->frameWidth(); ++x) {
      ASSERT_EQ(image.pixelColor(x, y), view->style().textBackground) << "x " << x;
    }
  }
};

TEST_P(PaneScrollBars, OnlyTheRightPaneKeepsItsScrollBarAndTheOthersTextReachesTheStrip) {
  showDark();
  load(mergeWithOneConflict());
  for (const MergePane which : {MergePane::left, MergePane::middle}) {
    SCOPED_TRACE(which == MergePane::left ? "left" : "middle");
    EXPECT_TRUE(view->pane(which)->scroller()->isMiniControlSize());
    expectTextUpToTheFrame(which);
  }
  QScrollBar* right = view->pane(MergePane::right)->textView()->verticalScrollBar();
  EXPECT_TRUE(right->isVisible());
  EXPECT_GT(right->width(), 0);

  // A comparison has no middle pane; its left pane is the same.
  QString left = numberedLines(QStringLiteral("line"), 300);
  QString changed = left;
  changed.replace(0, 4, QStringLiteral("LINE"));
  view->load(*compareTexts(left, changed, false, true, true));
  QApplication::processEvents();
  ASSERT_EQ(view->pane(MergePane::middle), nullptr);
  expectTextUpToTheFrame(MergePane::left);

  // And a merge loaded again makes a new middle pane, also without a bar.
  load(mergeWithOneConflict());
  expectTextUpToTheFrame(MergePane::middle);
}

// Conflicts spread down the text, `every` context lines apart, so that the
// change map has marks from top to bottom and each pane a change of its own.
std::vector<MergeSegment> mergeWithSpreadConflicts(int every) {
  std::vector<MergeSegment> segments;
  for (int i = 0; i < 300 / every; ++i) {
    const QString context = numberedLines(QStringLiteral("context %1 line").arg(i), every);
    segments.push_back({SegmentType::context, context, context, context});
    segments.push_back({SegmentType::conflict, QStringLiteral("left %1\n").arg(i),
                        QStringLiteral("middle %1\n").arg(i), QStringLiteral("right %1\n").arg(i)});
  }
  return segments;
}

TEST_P(PaneScrollBars, TheChangeMapLooksTheSameScrolledOrChangedAsFirstDrawnSo) {
  // The map's groove and marks are drawn once and copied after: a bar that
  // scrolled to a place, or whose marks changed, shows what one first drawn
  // so shows.
  showDark();
  load(mergeWithSpreadConflicts(25));
  MergeToolScroller* travelled = view->pane(MergePane::right)->scroller();
  ASSERT_TRUE(travelled->isVisible());
  const auto firstDrawn = [&](int every, int value) {
    auto fresh = std::make_unique<Keel2ViewController>();
    fresh->setAppearance(GetParam());
    fresh->resize(view->size());
    fresh->show();
    QApplication::processEvents();
    fresh->load(mergeTexts(mergeWithSpreadConflicts(every)));
    QApplication::processEvents();
    MergeToolScroller* bar = fresh->pane(MergePane::right)->scroller();
    EXPECT_EQ(bar->maximum(), travelled->maximum());
    bar->setValue(value);
    bar->updateExtentsIfNeeded();
    EXPECT_FALSE(bar->extents().empty());
    return bar->grab().toImage();
  };
  const int maximum = travelled->maximum();
  ASSERT_GT(maximum, 0);
  for (const int value : {0, 1, maximum / 2, maximum - 1, maximum}) {
    SCOPED_TRACE(value);
    const QImage expected = firstDrawn(25, value);
    // The travelled bar was drawn at another place first.
    travelled->setValue(value == 0 ? maximum : 0);
    travelled->grab();
    travelled->setValue(value);
    EXPECT_EQ(travelled->grab().toImage(), expected);
  }
  // About as many lines with the conflicts elsewhere: the marks move. Near
  // the top, below the knob, which sits where the panes' scrolling puts it.
  const auto belowTheKnob = [](const QImage& image) {
    return image.copy(0, image.height() / 4, image.width(), image.height() - image.height() / 4);
  };
  travelled->setValue(0);
  const QImage before = belowTheKnob(travelled->grab().toImage());
  load(mergeWithSpreadConflicts(20));
  travelled = view->pane(MergePane::right)->scroller();
  travelled->setValue(0);
  const QImage after = belowTheKnob(travelled->grab().toImage());
  EXPECT_NE(after, before);
  EXPECT_EQ(after, belowTheKnob(firstDrawn(20, 0)));
}

TEST_P(PaneScrollBars, TheChangeMapIsDrawnAgainWhenAnythingItShowsChanges) {
  // A style that paints the page areas either side of the knob, so that
  // the knob's length shows in the map.
  const std::unique_ptr<QStyle> pages(QStyleFactory::create(QStringLiteral("Windows")));
  ASSERT_TRUE(pages);
  showDark();
  load(mergeWithSpreadConflicts(25));
  MergeToolScroller* bar = view->pane(MergePane::right)->scroller();
  MergeToolTextView* text = view->pane(MergePane::right)->textView();
  bar->setStyle(pages.get());
  ASSERT_GT(bar->maximum(), 0);
  struct Case {
    const char* name;
    std::function<void()> change;
  };
  const std::vector<Case> cases = {
      {"the marks' colour",
       [&] {
         PaneStyle style = text->style();
         style.shades[std::size_t(SegmentType::conflict)].strongColor = QColor(12, 200, 34);
         text->setStyle(style);
       }},
      {"the knob's length", [&] { bar->setPageStep(bar->pageStep() * 3); }},
      {"the bar's size", [&] { bar->resize(bar->width(), bar->height() - 40); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bar->updateExtentsIfNeeded();
    ASSERT_FALSE(bar->extents().empty());
    const QImage before = bar->grab().toImage();
    c.change();
    const QImage shown = bar->grab().toImage();
    // New marks make the picture again from nothing.
    const std::vector<MergeToolScroller::EntryExtents> marks = bar->extents();
    bar->setExtents({});
    bar->setExtents(marks);
    const QImage drawnAfresh = bar->grab().toImage();
    EXPECT_NE(drawnAfresh, before) << "the change shows";
    EXPECT_EQ(shown, drawnAfresh);
  }
  bar->setStyle(nullptr);
}

INSTANTIATE_TEST_SUITE_P(LightAndDark, PaneScrollBars, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& param) {
                           return param.param ? "dark" : "light";
                         });

}  // namespace
