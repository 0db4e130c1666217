/*
 * Checks what a decorator view does on its own, without a decorator binding it: when it shows,
 * refreshes, counts as selected and paints. The tests set block, range and parent by hand. A view
 * needs all three to be shown, and its parent also leads it to the text view, from which selection
 * and diff context come. HeaderDecoratorView adds a state in which a floating header stands in for
 * it, and prepareForReuse ends that state.
 */
#include "GitKit/difftext/FileTableBlock.h"
#include "GitKit/difftext/HeaderDecoratorView.h"
#include "GitKit/difftext/TextBlockDecorator.h"
#include "GitKit/difftext/TextBlockDecoratorView.h"
#include "platform/ui/appearance/SystemColors.h"
#include "tests/GitKit/DecoratedTextFixture.h"
#include "tests/GitKit/DiffTextFixture.h"

#include <QApplication>

#include <gtest/gtest.h>

namespace vantry {
namespace {

using platform::TextRange;

// Counts calls made through the virtual refresh, including those the setters trigger, and still
// runs the real one.
struct CountingView : HeaderDecoratorView {
  void refresh() override {
    ++refreshes;
    HeaderDecoratorView::refresh();
  }
  int refreshes = 0;
};

// Every call makes a new delta and a new block, so two results are different objects even for the
// same path.
std::shared_ptr<FileTableBlock> headerBlock(const QString& path = QStringLiteral("a.txt")) {
  return std::make_shared<FileTableBlock>(
      std::make_shared<const Delta>(test::pathDelta(path, path, DeltaType::modified)));
}

// Adds parent and range one at a time. isHidden reports the widget's own state, so the window need
// not be shown. Qt hides a widget when its parent changes, so the view has to show itself again
// after setParent.
TEST(TextBlockDecoratorView, IsShownOnlyWhileBoundAndInsideAParent) {
  QWidget window;
  CountingView view;
  view.setBlock(headerBlock());
  view.setRange(TextRange{0, 1});
  EXPECT_TRUE(view.isHidden());
  view.setParent(&window);
  EXPECT_FALSE(view.isHidden());
  view.setRange(std::nullopt);
  EXPECT_TRUE(view.isHidden());
  view.setParent(nullptr);
}

TEST(TextBlockDecoratorView, SettingTheSameBlockOrRangeAgainDoesNotRefresh) {
  const auto block = headerBlock();
  const auto other = headerBlock(QStringLiteral("b.txt"));
  // The steps share one view, and each depends on what the earlier ones left: "the same range" is
  // a repeat only because the step before it set {4, 2}.
  struct Step {
    const char* name;
    std::function<void(CountingView&)> change;
    int refreshes;
  };
  const std::vector<Step> steps = {
      {"clearing an absent block", [](CountingView& v) { v.setBlock(nullptr); }, 0},
      {"clearing an absent range", [](CountingView& v) { v.setRange(std::nullopt); }, 0},
      {"a block", [&](CountingView& v) { v.setBlock(block); }, 1},
      {"the same block object", [&](CountingView& v) { v.setBlock(block); }, 0},
      {"another block", [&](CountingView& v) { v.setBlock(other); }, 1},
      {"a range",
       [](CountingView& v) {
         v.setRange(TextRange{4, 2});
       },
       1},
      {"the same range",
       [](CountingView& v) {
         v.setRange(TextRange{4, 2});
       },
       0},
      {"a range of another length",
       [](CountingView& v) {
         v.setRange(TextRange{4, 3});
       },
       1},
  };
  CountingView view;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    // Reset for each step, so the expected number is that step's own refreshes and not a total.
    view.refreshes = 0;
    step.change(view);
    EXPECT_EQ(view.refreshes, step.refreshes);
  }
}

TEST(TextBlockDecoratorView, IsSelectedWhenTheSelectionTouchesTheBlock) {
  test::DecoratedTestView text;
  text.textStorage()->setAttributedString(platform::AttributedString(QString(40, QLatin1Char('x'))));
  auto* view = new TextBlockDecoratorView;
  view->setParent(text.viewport());
  view->setBlock(headerBlock());
  // Covers characters 10 to 14. The end is exclusive: a caret at 10 touches the block and one at
  // 15 does not, while {5, 5} stops at 9 and {5, 6} reaches 10.
  view->setRange(TextRange{10, 5});
  struct Case {
    const char* name;
    TextRange selection;
    bool selected;
  };
  const std::vector<Case> cases = {
      {"a caret inside the block", {12, 0}, true},
      {"a caret at the block's start", {10, 0}, true},
      {"a caret at the block's end", {15, 0}, false},
      {"a selection ending at the block's start", {5, 5}, false},
      {"a selection running into the block", {5, 6}, true},
      {"a selection around the block", {2, 30}, true},
      {"a selection after the block", {15, 5}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    text.setSelectedRange(c.selection);
    EXPECT_EQ(view->isSelected(), c.selected);
  }
  view->setRange(std::nullopt);
  // The caret lies inside the old range, so the result is false because the view is unbound, not
  // because the selection missed it.
  text.setSelectedRange(TextRange{12, 0});
  EXPECT_FALSE(view->isSelected());
}

TEST(TextBlockDecoratorView, PaintsTheTextBackgroundExceptInAStashBuilderDiff) {
  test::DecoratedTestView text;
  text.textStorage()->setAttributedString(platform::AttributedString(QStringLiteral("one\ntwo\n")));
  QPalette marked = text.viewport()->palette();
  // A colour unlike the text background, filled in by the viewport itself. Where the decorator
  // paints nothing, this colour shows through at the probe.
  marked.setColor(QPalette::Base, QColor(200, 30, 30));
  text.viewport()->setPalette(marked);
  text.viewport()->setBackgroundRole(QPalette::Base);
  text.viewport()->setAutoFillBackground(true);
  text.resize(300, 200);
  text.show();
  auto* view = new TextBlockDecoratorView;
  view->setParent(text.viewport());
  view->setBlock(headerBlock());
  view->setRange(TextRange{0, 4});
  view->setBlockFrame(QRectF(0, 60, 300, 40));
  // Has the new block frame applied to the widget's geometry before the probe point is derived
  // from it.
  view->setNeedsPlacement();
  // In viewport coordinates, well inside the frame of 300 by 40, so edges and rounding do not
  // matter.
  const QPoint probe(view->x() + 150, view->y() + 20);
  struct Case {
    const char* name;
    std::optional<DiffContext> context;
    bool draws;
    QColor expected;
  };
  const QColor background = platform::ui::SystemColors::color(platform::ui::SystemColor::textBackground);
  const std::vector<Case> cases = {
      {"a commit diff", DiffContext::commit, true, background},
      {"no diff yet", std::nullopt, true, background},
      {"a stash-builder diff", DiffContext::stashBuilder, true, marked.color(QPalette::Base)},
      {"a view that draws no background", DiffContext::commit, false, marked.color(QPalette::Base)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Context and background flag change on the same view between grabs, so both must be read at
    // paint time and not remembered from binding.
    text.context = c.context;
    view->setDrawsBackground(c.draws);
    // Grabbing the viewport renders its children too, so the pixel shows the view over the fill.
    // Comparing rgb values leaves out how each QColor is stored.
    EXPECT_EQ(text.viewport()->grab().toImage().pixelColor(probe).rgb(), c.expected.rgb());
  }
}

TEST(HeaderDecoratorView, StaysHiddenWhileTheFloatingHeaderStandsInAndShowsAgainAfterReuse) {
  QWidget window;
  auto* view = new CountingView;
  view->setParent(&window);
  view->setBlock(headerBlock());
  view->setRange(TextRange{0, 3});
  EXPECT_FALSE(view->isHidden());
  // Drops the refreshes caused by binding, so that the later count covers just the floating state.
  view->refreshes = 0;
  view->setReplacedByFloatingView(true);
  EXPECT_TRUE(view->isHidden());
  view->setReplacedByFloatingView(true);
  view->refresh();
  EXPECT_TRUE(view->isHidden());
  // The one refresh is the explicit call: switching to the floating header, once or twice, causes
  // none, and refreshing must not bring the hidden view back.
  EXPECT_EQ(view->refreshes, 1);
  // Block, range and parent are left as they were, so ending the floating state is enough to show
  // the view again.
  view->prepareForReuse();
  EXPECT_FALSE(view->isReplacedByFloatingView());
  EXPECT_FALSE(view->isHidden());
}

TEST(TextBlockDecoratorView, FindsItsTextViewThroughTheViewportOrAFloatingHeader) {
  // A parent that is not a text viewport but can name the text view its decorators belong to.
  struct FloatingHost : QWidget, FloatingHeaderHost {
    DecoratedTextView* decoratedTextView() const override { return text; }
    DecoratedTextView* text = nullptr;
  };
  test::DecoratedTestView text;
  FloatingHost host;
  host.text = &text;
  auto* inText = new TextBlockDecoratorView;
  inText->setParent(text.viewport());
  auto* inHost = new TextBlockDecoratorView;
  inHost->setParent(&host);
  // With no parent there is nothing to search, and the result is null.
  TextBlockDecoratorView alone;
  EXPECT_EQ(inText->textView(), &text);
  EXPECT_EQ(inHost->textView(), &text);
  EXPECT_EQ(alone.textView(), nullptr);
}

}  // namespace
}  // namespace vantry
