/*
 * Drives TextBlockDecorator passes over built diff texts and checks which blocks hold a view
 * afterwards, how many views are spare and how often the factory was asked. A test sets the view's
 * prepared range, then calls updatePreparedRect, which binds views to the blocks in that range and
 * releases the others into a pool. A pass inside the last completed range is skipped, so tests
 * that narrow the range or change the text call invalidate first. The remaining tests cover
 * placement, scrolling, selection mode and the number of views held over a very long diff.
 */
#include "GitKit/difftext/FileTableBlock.h"
#include "GitKit/difftext/SimpleDiffStatusBlock.h"
#include "GitKit/difftext/TextBlockDecorator.h"
#include "GitKit/difftext/TextBlockDecoratorView.h"
#include "tests/GitKit/DecoratedTextFixture.h"
#include "tests/GitKit/DiffTextFixture.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <set>

namespace vantry {
namespace {

using platform::TextRange;
using test::DecoratedTestView;

// A diff text of `files` modified files in a shown test view, with a
// decorator of its file headers that counts what its factory is asked for.
struct DecoratorFixture {
  // The text must be in the storage before the headers are collected, because blocks() reads them
  // from it. Collecting them asks the factory for nothing, so the counters still stand at zero
  // when the first pass runs.
  explicit DecoratorFixture(int files, int lines = 12) {
    std::vector<DeltaRichText> texts;
    for (const Delta& delta : test::modifiedFiles(files, lines)) texts.push_back(test::built(delta));
    view.textStorage()->setAttributedString(test::diffTextOf(texts));
    view.resize(600, 400);
    view.show();
    for (const auto& element : decorator.blocks(TextRange{0, view.textStorage()->length()}))
      headers.push_back(element);
  }

  // The files whose header has a view now.
  std::set<int> boundFiles() const {
    // Looks views up by block object, not by position, so the answer stays right when text is
    // inserted above a header.
    std::set<int> bound;
    for (int file = 0; file < int(headers.size()); ++file)
      if (decorator.viewFor(headers[size_t(file)].block)) bound.insert(file);
    return bound;
  }
  // Bound and spare views are both direct children of the viewport, so this counts the two
  // together. A view that was let go must no longer appear here once the pass returns.
  int liveViews() const {
    return int(view.viewport()->findChildren<TextBlockDecoratorView*>(Qt::FindDirectChildrenOnly).size());
  }
  qsizetype headerStart(int file) const { return headers[size_t(file)].range.location; }
  qsizetype length() const { return view.textStorage()->length(); }

  DecoratedTestView view;
  int asked = 0;
  int made = 0;
  bool factoryGivesNone = false;
  // Declared after the view and the counters, so it is built once they exist and destroyed before
  // the view it decorates. The factory counts a request before it may refuse, which lets asked and
  // made differ.
  TextBlockDecorator<FileTableBlock> decorator{view, [this]() -> TextBlockDecoratorView* {
                                                 ++asked;
                                                 if (factoryGivesNone) return nullptr;
                                                 ++made;
                                                 return new TextBlockDecoratorView;
                                               }};
  std::vector<TextBlockDecorator<FileTableBlock>::Element> headers;
};

// One updatePreparedRect call and the state expected after it. The range is a function because
// header positions are known only once the fixture has built its text.
struct Pass {
  // The prepared range, from the fixture's header positions.
  std::function<TextRange(const DecoratorFixture&)> prepared;
  // Set where the new range lies within the last one but a full pass is still wanted; without it
  // the pass would be skipped.
  bool invalidateFirst = false;
  std::set<int> unplacedFiles;  // files whose header has no bounds
  // What the decorator holds afterwards.
  int asked;
  // Like asked, a running total over the passes of one case, not the count for this pass.
  int made;
  std::set<int> bound;
  std::size_t pooled = 0;
};

// The passes run in order on one fixture, so each starts from the views and spares the previous
// one left.
struct DecoratorCase {
  const char* name;
  int files;
  bool factoryGivesNone;
  std::vector<Pass> passes;
};

std::set<int> upTo(int count) {
  std::set<int> files;
  for (int file = 0; file < count; ++file) files.insert(file);
  return files;
}

TEST(TextBlockDecorator, PassesBindPoolAndReleaseViewsAsTheirBlocksComeAndGo) {
  const auto all = [](const DecoratorFixture& f) { return TextRange{0, f.length()}; };
  // Ends just before the first character of header 5, so exactly headers 3 and 4 are touched.
  const auto headersThreeAndFour = [](const DecoratorFixture& f) {
    return TextRange{f.headerStart(3), f.headerStart(5) - f.headerStart(3)};
  };
  const std::vector<DecoratorCase> cases = {
      {"a pass within the last range does nothing; one character beyond does the full pass",
       8,
       false,
       {{headersThreeAndFour, false, {}, 2, 2, {3, 4}},
        {[](const DecoratorFixture& f) {
           // Three characters inside the range already prepared: the pass is skipped, and header 3
           // keeps its view although this range does not reach it.
           return TextRange{f.headerStart(4), 3};
         },
         false,
         {},
         2,
         2,
         {3, 4}},
        {[](const DecoratorFixture& f) {
           // One character longer than the first range, so it takes in the first character of
           // header 5. Views 3 and 4 stay bound and one more is made, giving three.
           return TextRange{f.headerStart(3), f.headerStart(5) - f.headerStart(3) + 1};
         },
         false,
         {},
         3,
         3,
         {3, 4, 5}}}},
      {"a range starting at 999 is scanned from the start, one at 1000 is not",
       4,
       false,
       {{[](const DecoratorFixture&) {
           // Covers characters 999 and 1000. As it starts below 1000 the scan begins at 0 and
           // finds header 0, which the range itself does not touch.
           return TextRange{999, 2};
         },
         false,
         {},
         1,
         1,
         {0}},
        {[](const DecoratorFixture&) {
           // Ends at 1002, one past the previous end of 1001, so it is not skipped. Scanning
           // starts at 1000, no header lies in the two characters, and the view of header 0
           // becomes the one spare.
           return TextRange{1000, 2};
         },
         false,
         {},
         1,
         1,
         {},
         1}}},
      {"at most 50 spare views; the 51st released view is let go",
       120,
       false,
       {{all, false, {}, 120, 120, upTo(120)},
        {[](const DecoratorFixture& f) {
           // Header 119 keeps its view and 119 others are released: 50 fill the pool and 69 are
           // let go, leaving 51 live views. The range lies within the previous one, hence the
           // invalidation.
           return TextRange{f.headerStart(119), 1};
         },
         true,
         {},
         120,
         120,
         {119},
         50}}},
      {"a new view of a block without bounds is let go at once; the next pass makes another",
       3,
       false,
       {{all, false, {0}, 3, 3, {1, 2}}, {all, false, {}, 3, 3, {1, 2}}, {all, true, {}, 4, 4, {0, 1, 2}}}},
      {"a spare view reused for a block without bounds is let go, not left over an old place",
       6,
       false,
       {{[](const DecoratorFixture& f) {
           // Gives header 4 the single view that the next pass will release and take up again.
           return TextRange{f.headerStart(4), 1};
         },
         false,
         {},
         1,
         1,
         {4}},
        {[](const DecoratorFixture& f) {
           // The view of header 4 goes to the pool and is taken out for header 5, so asked stays
           // at 1. Header 5 has no bounds, so the view is dropped and neither a bound nor a spare
           // one remains.
           return TextRange{f.headerStart(5), 1};
         },
         false,
         {5},
         1,
         1,
         {}}}},
      {"a factory that makes none leaves every block bare and still completes the pass",
       3,
       true,
       {{all, false, {}, 3, 0, {}}, {all, false, {}, 3, 0, {}}, {all, true, {}, 6, 0, {}}}},
  };
  for (const DecoratorCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A new fixture per case keeps counters, pool and last range from leaking into the next one.
    DecoratorFixture f(c.files);
    // With no views made, three headers still cost three requests. The repeated pass asks for
    // none, since the range counts as done, and the invalidated one asks three more, giving six.
    f.factoryGivesNone = c.factoryGivesNone;
    ASSERT_EQ(int(f.headers.size()), c.files);
    // The cases around character 1000 rely on this: a second header at or before 1001 would be
    // found by the range {1000, 2} and change the expected counts.
    ASSERT_GT(f.headerStart(1), 1001) << "the first file reaches past character 1000";
    for (std::size_t step = 0; step < c.passes.size(); ++step) {
      SCOPED_TRACE(testing::Message() << "pass " << step);
      const Pass& pass = c.passes[step];
      f.view.prepared = pass.prepared(f);
      // Cleared for every pass, so a block can regain its bounds. That alone does not bring its
      // view back: header 0 stays bare on a repeated range until an invalidation forces a full
      // pass, which makes the fourth view.
      f.view.unplaced.clear();
      for (int file : pass.unplacedFiles) f.view.unplaced.insert(f.headerStart(file));
      if (pass.invalidateFirst) {
        // Compared as a difference because layout may have been requested before; one invalidation
        // must request it exactly once more.
        const int before = f.view.needsLayoutCount;
        f.decorator.invalidate();
        EXPECT_EQ(f.view.needsLayoutCount, before + 1);
      }
      f.decorator.updatePreparedRect();
      EXPECT_EQ(f.asked, pass.asked);
      EXPECT_EQ(f.made, pass.made);
      EXPECT_EQ(f.boundFiles(), pass.bound);
      EXPECT_EQ(f.decorator.poolCount(), pass.pooled);
      // Catches views that are neither bound nor pooled but still sit in the viewport, which the
      // two counts above would miss.
      EXPECT_EQ(f.liveViews(), int(pass.bound.size() + pass.pooled));
    }
  }
}

TEST(TextBlockDecorator, BoundViewsCoverTheirBlockAcrossTheWidthAndFollowScrolling) {
  DecoratorFixture f(3);
  f.view.prepared = TextRange{0, f.length()};
  f.decorator.updatePreparedRect();
  TextBlockDecoratorView* header = f.decorator.viewFor(f.headers[1].block);
  ASSERT_TRUE(header);
  EXPECT_TRUE(header->isVisible());
  EXPECT_EQ(header->range(), f.headers[1].range);
  const QRectF bounds = f.view.blockBounds(f.headerStart(1));
  EXPECT_EQ(header->blockFrame(), bounds);
  EXPECT_DOUBLE_EQ(bounds.height(), kFileTableBlockHeight);
  // The view spans the viewport from x 0, whatever the width of the text, and takes only its top
  // and height from the block.
  EXPECT_EQ(header->geometry(), QRect(0, int(bounds.top()), f.view.viewport()->width(), 75));

  // No pass is run by hand from here on: scrolling by 40 must move the bound view up by 40, and
  // resizing must give it the new viewport width.
  f.view.setScrollY(40);
  EXPECT_EQ(header->y(), int(bounds.top()) - 40);
  f.view.resize(500, 400);
  EXPECT_EQ(header->width(), f.view.viewport()->width());
}

TEST(TextBlockDecorator, AViewFollowsItsBlockAfterAnInsertionAbove) {
  DecoratorFixture f(3);
  f.view.prepared = TextRange{0, f.length()};
  f.decorator.updatePreparedRect();
  TextBlockDecoratorView* second = f.decorator.viewFor(f.headers[1].block);
  ASSERT_TRUE(second);
  const QRectF before = second->blockFrame();
  // Taken before the edit, because the ranges stored in the fixture's headers are not updated when
  // text is inserted.
  const qsizetype startBefore = second->range()->location;

  platform::AttributedString inserted = test::textOf(test::built(test::modifiedFiles(1, 20).front()));
  const qsizetype insertedLength = inserted.length();
  f.view.textStorage()->replaceCharacters(TextRange{0, 0}, inserted);
  // The layout manager invalidates the decorators on every edit.
  f.decorator.invalidate();
  f.view.prepared = TextRange{0, f.view.textStorage()->length()};
  f.decorator.updatePreparedRect();

  // The block object survives the insertion, so the same view is found again and moved instead of
  // being replaced.
  EXPECT_EQ(f.decorator.viewFor(f.headers[1].block), second);
  EXPECT_EQ(second->range()->location, startBefore + insertedLength);
  EXPECT_GT(second->blockFrame().top(), before.top());
  EXPECT_EQ(second->blockFrame(), f.view.blockBounds(startBefore + insertedLength));
  EXPECT_EQ(second->y(), int(second->blockFrame().top() - f.view.scrollY()));
}

TEST(TextBlockDecorator, SelectionModeChangesReachEveryViewHeld) {
  // Records the modes it is told, then passes them on so that the base behaviour still runs.
  struct CountingView : TextBlockDecoratorView {
    void selectionModeDidChange(DiffTextSelectionMode mode) override {
      modes.push_back(mode);
      TextBlockDecoratorView::selectionModeDidChange(mode);
    }
    std::vector<DiffTextSelectionMode> modes;
  };
  test::DecoratedTestView view;
  std::vector<CountingView*> views;
  TextBlockDecorator<FileTableBlock> decorator(view, [&] {
    views.push_back(new CountingView);
    return views.back();
  });
  std::vector<DeltaRichText> texts;
  for (const Delta& delta : test::modifiedFiles(2, 20)) texts.push_back(test::built(delta));
  view.textStorage()->setAttributedString(test::diffTextOf(texts));
  view.prepared = TextRange{0, view.textStorage()->length()};
  decorator.updatePreparedRect();
  const auto secondHeader = decorator.blocks(TextRange{0, view.textStorage()->length()}).at(1);
  // A second header below 1000 would make the next scan start at 0, and the first header would
  // keep its view instead of going to the pool.
  ASSERT_GE(secondHeader.range.location, 1000);
  view.prepared = TextRange{secondHeader.range.location, 1};
  decorator.invalidate();
  decorator.updatePreparedRect();  // the first header's view goes to the pool
  ASSERT_EQ(views.size(), 2u);
  ASSERT_EQ(decorator.poolCount(), 1u);
  ASSERT_EQ(decorator.blockViewCount(), 1u);

  view.mode.send(DiffTextSelectionMode::hunk);
  // One entry per view, the spare one included: a pooled view must know the current mode when it
  // is reused. It also shows that binding and pooling sent no notification of their own.
  for (CountingView* held : views) EXPECT_EQ(held->modes, std::vector{DiffTextSelectionMode::hunk});
}

// Scrolling a long diff from end to end keeps the views to the blocks in
// sight and the spare ones, for headers and status lines alike.
TEST(TextBlockDecorator, ScrollingFiveThousandFilesEndToEndHoldsOnlyTheViewsNearTheVisibleRange) {
  std::vector<DeltaRichText> texts;
  for (int file = 0; file < 5000; ++file) {
    const QString path = QStringLiteral("src/module%1/file%2.c").arg(file % 37).arg(file);
    texts.push_back(test::built(test::pathDelta(path, path, DeltaType::modified, 0100644, 0100755)));
  }
  DecoratedTestView view;
  view.textStorage()->setAttributedString(test::diffTextOf(texts));
  view.resize(600, 500);
  view.show();
  int made = 0;
  // Shared by both decorators, so made is the total for headers and status lines.
  const auto factory = [&] {
    ++made;
    return new TextBlockDecoratorView;
  };
  TextBlockDecorator<FileTableBlock> headers(view, factory);
  TextBlockDecorator<SimpleDiffStatusBlock> statuses(view, factory);
  view.decorators = {&headers, &statuses};

  const auto liveViews = [&] {
    return view.viewport()->findChildren<TextBlockDecoratorView*>(Qt::FindDirectChildrenOnly).size();
  };
  std::size_t most = 0;
  int steps = 0;
  // Steps of 230 are less than half the height of 500, so successive positions overlap. The loop
  // ends when the view can scroll no further and reports less than y; that last position is still
  // checked.
  for (double y = 0;; y += 230) {
    view.setScrollY(y);
    const TextRange prepared = view.preparedCharacterRange();
    // Repeats the decorator's rule for ranges that start below 1000; otherwise views bound near
    // the top would exceed the blocks counted here.
    const TextRange scanned = prepared.location < 1000 ? TextRange{0, prepared.end()} : prepared;
    // Scrolling alone may leave the first pass out; the view runs one after layout.
    headers.updatePreparedRect();
    statuses.updatePreparedRect();
    const std::size_t inSight = headers.blocks(scanned).size() + statuses.blocks(scanned).size();
    ASSERT_LE(headers.blockViewCount() + statuses.blockViewCount(), inSight) << "at y " << y;
    // Each of the two decorators may keep up to 50 spare views on top of the bound ones.
    ASSERT_LE(std::size_t(liveViews()), inSight + 2 * 50) << "at y " << y;
    most = std::max(most, std::size_t(liveViews()));
    ++steps;
    if (view.scrollY() < y) break;
  }
  // Near the top the first 1000 characters are scanned whole; further down
  // only what is in sight. Neither depends on the length of the diff.
  const std::size_t nearTop =
      headers.blocks(TextRange{0, 1100}).size() + statuses.blocks(TextRange{0, 1100}).size();
  // Guards against a text too short to prove anything: the limits below mean something only after
  // a long scroll.
  EXPECT_GT(steps, 1000);
  EXPECT_LE(most, nearTop + 2 * 50);
  EXPECT_LE(std::size_t(made), nearTop + 2 * 50);
  EXPECT_LE(std::size_t(liveViews()), 20 + 2 * 50u) << "at the end";
}

}  // namespace
}  // namespace vantry
