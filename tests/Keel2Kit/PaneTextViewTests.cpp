/*
 * Builds text panes from two compared texts and checks what they draw, copy, select, edit, scroll
 * and highlight. A test gives makePane the left and right texts and whether to show the right one,
 * then works through the view, controller and style that the fixture holds. Segments are looked up
 * by type in the pane's text, and their ranges lead to screen positions where a grabbed image is
 * probed for the style's colours. Highlighting comes back asynchronously, so those tests wait on
 * signals, and a helper pane flushes out the answers to earlier requests.
 */
#include "tests/Keel2Kit/PaneFixture.h"

#include "GitCore/git/Preferences.h"
#include "Keel2Core/compare/SegmentAttributes.h"
#include "Keel2Kit/model/PaneAttributes.h"
#include "Keel2Kit/panes/MergeToolScrollView.h"
#include "Keel2Kit/panes/MergeToolScroller.h"
#include "Keel2Kit/panes/PaneGeometry.h"
#include "platform/ui/text/TextAttributes.h"
#include "tests/common/TestSupport.h"

#include <QClipboard>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QUndoStack>

using namespace vantry;
using namespace vantry::test;
using platform::TextRange;

namespace {

// Seen from the left "GAMMA" is a placeholder line, and seen from the right "zeta" is one, so this
// pair gives both filled and empty segments on either side. In the right text "inserted" starts at
// offset 11 and "GAMMA" at 20.
const QString kLeft = QStringLiteral("alpha\nbeta\ngamma\ndelta\nepsilon\nzeta\n");
// The engine pairs "gamma" with "inserted" (a modification), so "GAMMA" is
// the insertion; "zeta" went away.
const QString kRight = QStringLiteral("alpha\nbeta\ninserted\nGAMMA\ndelta\nepsilon\n");

// Gives nothing when the text has no segment of `type`, so callers assert the result before using
// its range. The range belongs to the text as it was at the call; replaced text needs a fresh
// lookup.
std::optional<NonContextSegment> firstChange(const platform::AttributedString& text, SegmentType type) {
  for (const NonContextSegment& s : nonContextSegments(text, TextRange{0, text.length()})) {
    if (s.type == type) return s;
  }
  return std::nullopt;
}

// Whether any pixel of `rect` has `color` (within a small tolerance for
// antialiased glyph edges the probes never sit on).
bool holds(const QImage& image, const QRect& rect, const QColor& color) {
  // QRect::bottom() and right() are the last row and column inside the rectangle, hence `<=`. An
  // empty rectangle is not scanned and answers false.
  for (int y = rect.top(); y <= rect.bottom(); ++y) {
    for (int x = rect.left(); x <= rect.right(); ++x) {
      const QColor c = image.pixelColor(x, y);
      // The three channel differences are summed: (200, 100, 50) against (202, 98, 52) gives 6 and
      // still matches, and one step more in any channel does not.
      if (std::abs(c.red() - color.red()) + std::abs(c.green() - color.green()) +
              std::abs(c.blue() - color.blue()) <=
          6)
        return true;
    }
  }
  return false;
}

// Asks a pane of its own to highlight, after everything the test did, and
// answers whether its tokens were applied. The service answers in order, so
// by then every earlier request's answer has come in, and its tokens are
// applied once the pool is idle and the main queue has run.
bool aLaterPaneIsHighlighted() {
  // The view is declared first because the controller points to it and has to be destroyed before
  // it.
  MergeToolTextView view;
  MergeToolTextViewController controller(&view);
  view.textStorage()->setAttributedString(makeContextAttributedString(QStringLiteral("later = 1\n")));
  controller.setHighlightFilename(QStringLiteral("later.py"));
  // The spy has to be in place before the change is announced. A wait that runs out after 30
  // seconds makes the answer false and skips the pump.
  QSignalSpy applied(&controller, &MergeToolTextViewController::tokensApplied);
  Q_EMIT view.textDidChange();
  return applied.wait(30000) && pumpMainUntilPoolIdle();
}

}  // namespace

// The bool picks the dark style. Expected colours are read from `style` and not written out, so
// the same checks serve both appearances.
class PaneDrawing : public PaneTest, public ::testing::WithParamInterface<bool> {};

TEST_P(PaneDrawing, BandsGutterNumbersAndPlaceholders) {
  const bool dark = GetParam();
  makePane(kLeft, kRight, false, dark);
  const auto removal = firstChange(text(), SegmentType::removal);
  ASSERT_TRUE(removal);
  const QImage image = grab();

  // A removal band across the pane, right of any glyph.
  const QRectF band = view->boundingRect(removal->range);
  // The band is in text coordinates and onScreen turns its centre into a viewport position. Just
  // the y is used; x lies four pixels short of the right edge, beyond the glyphs of these short
  // lines.
  const QPoint inBand = onScreen(QPointF(0, band.center().y()));
  EXPECT_TRUE(holds(image, QRect(view->viewport()->width() - 4, inBand.y(), 1, 1),
                    style.shadesOf(SegmentType::removal).faintFillColor));
  // No band behind context.
  const QRectF first = view->lineFragmentRect(0);
  // Compared exactly, without the tolerance of `holds`, because a faint band colour close to the
  // background could slip through otherwise.
  EXPECT_EQ(image.pixelColor(view->viewport()->width() - 4, onScreen(first.center()).y()),
            style.textBackground);

  // The first line shows its number in the gutter.
  const QRect gutter(1, onScreen(first.topLeft()).y() + 2, int(view->gutterWidth() - 2),
                     int(first.height()) - 4);
  EXPECT_TRUE(holds(image, gutter, style.secondaryLabel));

  // The insertion is a placeholder on this side: a thin rule, no number.
  const auto insertion = firstChange(text(), SegmentType::insertion);
  ASSERT_TRUE(insertion);
  ASSERT_TRUE(isEmptySegmentAt(text(), insertion->range.location));
  const QRectF placeholder = view->lineFragmentRect(insertion->range.location);
  // The rule is thin and may fall a row off the rounded centre, so a 4 by 4 block around that row
  // is searched, and either fill shade of the segment counts.
  const int ruleY = onScreen(placeholder.center()).y();
  EXPECT_TRUE(holds(image, QRect(view->viewport()->width() - 6, ruleY - 2, 4, 4),
                    style.shadesOf(SegmentType::insertion).faintFillColor) ||
              holds(image, QRect(view->viewport()->width() - 6, ruleY - 2, 4, 4),
                    style.shadesOf(SegmentType::insertion).fillColor));
  // Starts 12 pixels in and stops 2 before the gutter ends (12 + width - 14), which keeps the
  // probe off the gutter's edges. Both label colours are looked for, since a number in either
  // would mean the placeholder was counted as a line.
  const QRect placeholderGutter(12, onScreen(placeholder.topLeft()).y() + 4, int(view->gutterWidth() - 14),
                                int(placeholder.height()) - 8);
  EXPECT_FALSE(holds(image, placeholderGutter, style.secondaryLabel));
  EXPECT_FALSE(holds(image, placeholderGutter, style.text));
}

TEST_P(PaneDrawing, WordMarksAndMiddlePaneChevron) {
  makePane(kLeft, kRight, true, GetParam());
  const auto modification = firstChange(text(), SegmentType::modification);
  ASSERT_TRUE(modification);
  const TextRange word{modification->range.location, 2};
  // The mark is put on by hand over the first two characters, the "in" of "inserted", so the test
  // rests on the drawing and not on how word differences are found.
  view->textStorage()->addAttribute(keel2HighlightKey(),
                                    platform::AttributeValue::make(SegmentType::modification), word);
  view->layoutManager().setMiddlePane(true);
  const auto removal = firstChange(text(), SegmentType::removal);
  ASSERT_TRUE(removal);
  view->viewport()->update();
  QApplication::processEvents();
  const QImage image = grab();

  // The changed word's strong colour shows behind its glyphs, at 0.8 over the band.
  const std::vector<QRectF> rects = view->rangeRects(word);
  ASSERT_FALSE(rects.empty());
  // A range over several lines has several rectangles; two characters of one line need just the
  // first. Taking away the scroll offset turns text coordinates into viewport ones.
  const QRect wordRect =
      QRectF(rects.front().topLeft() - view->contentOffset(), rects.front().size()).toRect();
  QColor expected = style.shadesOf(SegmentType::modification).strongColor;
  const QColor under = style.shadesOf(SegmentType::modification).faintFillColor;
  // Worked per channel: a band at 1.0 under a strong colour at 0.5 gives 1.0 * 0.2 + 0.5 * 0.8 =
  // 0.6, a channel value of 153.
  expected = QColor::fromRgbF(float(under.redF() * 0.2 + expected.redF() * 0.8),
                              float(under.greenF() * 0.2 + expected.greenF() * 0.8),
                              float(under.blueF() * 0.2 + expected.blueF() * 0.8));
  EXPECT_TRUE(holds(image, wordRect.adjusted(1, 1, -1, -1), expected));

  // In the middle pane an empty segment is a full band with a chevron in the gutter.
  const QRectF line = view->lineFragmentRect(removal->range.location);
  const double dA = view->digitAdvance();
  // Covers three digit cells of the gutter, starting after the first three: with a digit advance
  // of 8 these are pixels 24 to 47.
  const QRect mark(int(3 * dA), onScreen(line.topLeft()).y(), int(3 * dA), int(line.height()));
  EXPECT_TRUE(holds(image, mark, style.shadesOf(SegmentType::removal).selectedFillColor));
}

// ChangeExtentMarks stands below this line and still runs with both values, because GoogleTest
// expands the parameters at start-up, when the tests have all been registered. The lambda puts
// "dark" or "light" in the test names in place of an index.
INSTANTIATE_TEST_SUITE_P(LightAndDark, PaneDrawing, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& param) {
                           return param.param ? "dark" : "light";
                         });

TEST_P(PaneDrawing, ChangeExtentMarks) {
  QString left, right;
  for (int i = 0; i < 200; ++i) {
    left += QStringLiteral("line %1\n").arg(i);
    right += i == 150 ? QStringLiteral("changed %1\n").arg(i) : QStringLiteral("line %1\n").arg(i);
  }
  makePane(left, right, true, GetParam());
  MergeToolScroller* scroller = controller->scroller();
  scroller->setDrawsExtents(true);
  scroller->update();
  QApplication::processEvents();
  const QImage image = scroller->grab().toImage();
  ASSERT_EQ(scroller->extents().size(), 1u);
  const auto extent = scroller->extents().front();
  EXPECT_NEAR(extent.minY, 150.0 / 200.0, 1e-9);
  const QRect slot = scroller->slotRect();
  // Rounding up lands on the first pixel row that begins inside the extent: in a slot 401 high,
  // 0.75 * 401 = 300.75 becomes row 301. Rounding down could hit the row above the mark.
  const int y = slot.top() + int(std::ceil(extent.minY * slot.height()));
  EXPECT_EQ(image.pixelColor(slot.center().x(), y), style.shadesOf(extent.type).strongColor);

  // Holding the mouse on the scroller marks it until the button goes up.
  QTest::mousePress(scroller, Qt::LeftButton, {}, QPoint(scroller->width() / 2, scroller->height() - 30));
  EXPECT_TRUE(scroller->isMouseDown());
  QTest::mouseRelease(scroller, Qt::LeftButton, {}, QPoint(scroller->width() / 2, scroller->height() - 30));
  EXPECT_FALSE(scroller->isMouseDown());

  scroller->setMiniControlSize(true);
  EXPECT_EQ(scroller->width(), 0);
}

TEST_F(PaneTest, TheGutterHoldsTheWidestLineNumberClearOfTheChangeBar) {
  struct Case {
    const char* name;
    int lines;
    int digits;
  };
  const std::vector<Case> cases = {
      {"nine lines", 9, 1}, {"99,999 lines", 99999, 5}, {"100,000 lines", 100000, 6}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QString left;
    for (int i = 0; i < c.lines; ++i) left += QStringLiteral("line %1\n").arg(i);
    QString right = left;
    // Changing the first word makes line one the change and leaves the last line as context, which
    // has a number.
    right.replace(0, 4, QStringLiteral("LINE"));
    makePane(left, right, false);
    // Searching from -2 skips the closing LF, so this finds the break before the last line; adding
    // 1 gives the start of that line, which has the widest number.
    const qsizetype last = text().string().lastIndexOf(QLatin1Char('\n'), -2) + 1;
    QRectF used;
    const QRectF fragment = view->lineFragmentRect(last, &used);
    const double dA = view->digitAdvance();
    // The number ends one digit cell before the text and starts right of the bar.
    const double numberLeft = used.left() - (c.digits + 1) * dA;
    // For 100,000 lines the number takes 6 cells plus the free one, so it starts 7 digit advances
    // left of the text. The band is built from the line's own fragment to find the right edge of
    // its bar.
    const QRectF bounds(0, 0, view->viewport()->width(), fragment.bottom());
    const QRectF bar = paneGeometry::pillRect(paneGeometry::bandRect(bounds, fragment, false));
    EXPECT_GE(numberLeft, bar.right());
    EXPECT_GE(used.left(), view->gutterWidth());
  }
}

// A line break typed in the middle of a long text leaves the text in two
// pieces; its lines are counted where they lie, and the gutter grows by the
// digit the new line brings.
TEST_F(PaneTest, TheGutterFollowsALineTypedIntoALongText) {
  QString left;
  for (int i = 0; i < 99999; ++i) left += QStringLiteral("line %1\n").arg(i);
  QString right = left;
  right.replace(0, 4, QStringLiteral("LINE"));
  makePane(left, right, false);
  const double dA = view->digitAdvance();
  EXPECT_EQ(view->gutterWidth(), paneGeometry::gutterWidth(dA, 99999));
  const qsizetype middle = text().string().indexOf(QStringLiteral("line 50000"));
  ASSERT_GT(middle, 0);
  // Edits the storage directly, past the view's own editing, so the gutter has to follow the
  // storage. 99,999 lines become 100,000, the step from five digits to six.
  view->textStorage()->replaceCharacters(TextRange{middle, 0}, QStringLiteral("new\n"));
  // If the text were still in one piece, the test would pass without reaching the case it is for.
  EXPECT_FALSE(text().textPieces(TextRange{0, text().length()}).second.isEmpty()) << "a gap is left";
  EXPECT_EQ(view->gutterWidth(), paneGeometry::gutterWidth(dA, 100000));
  // Makes sure the two widths differ at all; if they were equal, the check before this one would
  // also pass on a gutter that did not grow.
  EXPECT_GT(paneGeometry::gutterWidth(dA, 100000), paneGeometry::gutterWidth(dA, 99999));
}

TEST_F(PaneTest, CopyLeavesPlaceholderLinesOut) {
  makePane(kLeft, kRight, false);
  const auto insertion = firstChange(text(), SegmentType::insertion);
  ASSERT_TRUE(insertion);
  // The placeholder's line is part of the pane's text but not of the left text, so selecting
  // everything must still copy exactly kLeft.
  view->setSelectedRange(TextRange{0, text().length()});
  view->copy();
  EXPECT_EQ(QApplication::clipboard()->text(), kLeft);
  view->setSelectedRange(insertion->range);
  // The clipboard is filled first, so that the empty result proves that copying a lone placeholder
  // replaced the old text and did not leave it standing.
  QApplication::clipboard()->setText(QStringLiteral("before"));
  view->copy();
  EXPECT_EQ(QApplication::clipboard()->text(), QString());
}

TEST_F(PaneTest, ReadOnlyClickSelectsAChange) {
  makePane(kLeft, kRight, true);
  QSignalSpy spy(view.get(), &MergeToolTextView::selectedEntryIndexDidChange);
  const auto insertion = firstChange(text(), SegmentType::insertion);
  ASSERT_TRUE(insertion);
  // Two characters in is the first "M" of "GAMMA", well inside the line, so the lookup cannot land
  // on a neighbour.
  const QPoint at = onScreen(view->lineFragmentRect(insertion->range.location + 2).center());
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(at.x() / 2 + 60, at.y()));
  EXPECT_EQ(view->selectedEntryIndex(), insertion->index);
  EXPECT_EQ(spy.count(), 1);
  // Context changes nothing.
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, onScreen(view->lineFragmentRect(8).center()));
  EXPECT_EQ(view->selectedEntryIndex(), insertion->index);
  EXPECT_EQ(spy.count(), 1);
  EXPECT_FALSE(view->canPaste());
}

TEST_F(PaneTest, EditableSelectionStaysInsideOneSegment) {
  makePane(kLeft, kRight, true);
  view->setEditable(true);
  QSignalSpy spy(view.get(), &MergeToolTextView::selectedEntryIndexDidChange);
  const auto insertion = firstChange(text(), SegmentType::insertion);
  ASSERT_TRUE(insertion);
  // A caret at the very end moves one character back.
  view->setSelectedRange(TextRange{text().length(), 0});
  EXPECT_EQ(view->selectedRange(), (TextRange{text().length() - 1, 0}));
  // A drag from context into the insertion is cut to the segment, without its LF.
  view->setSelectedEntryIndex(insertion->index);
  // With "GAMMA\n" at 20 and 6 long, the requested range from 0 to 29 comes back as {20, 5}. The
  // entry is set first, so the insertion is the current segment when the wide range arrives.
  view->setSelectedRange(TextRange{0, insertion->range.end() + 3});
  EXPECT_EQ(view->selectedRange(), (TextRange{insertion->range.location, insertion->range.length - 1}));
  // Moving the caret into another segment announces the entry once.
  const qsizetype before = spy.count();
  view->setSelectedRange(TextRange{1, 0});
  EXPECT_EQ(view->selectedEntryIndex(), segmentIndexAt(text(), 1));
  EXPECT_EQ(spy.count(), before + 1);
  // Writing the entry of a segment that does not hold the caret puts it before that segment's LF.
  view->setSelectedEntryIndex(insertion->index);
  // Here that is 20 + 6 - 1 = 25, the offset of the LF itself, so typing would go on at the end of
  // "GAMMA".
  EXPECT_EQ(view->selectedRange(), (TextRange{insertion->range.end() - 1, 0}));
}

TEST_F(PaneTest, EmptySegmentMarkerUndoes) {
  // The middle lines pair up as a modification from an empty line to "x", so on the left side the
  // segment is a lone LF at offset 2.
  makePane(QStringLiteral("a\n\nb\n"), QStringLiteral("a\nx\nb\n"), false);
  view->setEditable(true);
  const auto change = firstChange(text(), SegmentType::modification);
  ASSERT_TRUE(change);
  ASSERT_EQ(change->range.length, 1);  // the empty line
  QSignalSpy changes(view.get(), &MergeToolTextView::textDidChange);
  view->setSelectedEntryIndex(change->index);
  view->setSelectedRange(TextRange{change->range.location, 0});
  // The segment holds just its LF, so backspace has nothing of its own to delete. It marks the
  // segment as empty and does not join the lines, which counts as one text change and one undo
  // step.
  view->deleteBackward();
  EXPECT_EQ(text().string(), QStringLiteral("a\n\nb\n"));  // nothing deleted
  EXPECT_TRUE(isEmptySegmentOfSegmentIndex(text(), change->index));
  EXPECT_EQ(changes.count(), 1);
  view->undoStack()->undo();
  EXPECT_FALSE(isEmptySegmentOfSegmentIndex(text(), change->index));
  view->undoStack()->redo();
  EXPECT_TRUE(isEmptySegmentOfSegmentIndex(text(), change->index));

  // A pending addition and removal together are both left standing.
  view->segmentToAddEmptyMarkerTo = change->index;
  view->segmentToRemoveEmptyMarkerFrom = change->index;
  view->applyPendingEmptySegmentMarkers();
  EXPECT_TRUE(view->segmentToAddEmptyMarkerTo && view->segmentToRemoveEmptyMarkerFrom);
  // With the addition withdrawn the removal goes through: the marker that redo put back comes off,
  // and applying clears the pending index.
  view->segmentToAddEmptyMarkerTo.reset();
  view->applyPendingEmptySegmentMarkers();
  EXPECT_FALSE(isEmptySegmentOfSegmentIndex(text(), change->index));
  EXPECT_FALSE(view->segmentToRemoveEmptyMarkerFrom);
}

TEST_F(PaneTest, DistinctChangesAndTouchedConflicts) {
  // Forty new lines against one line of context make the change nearly the whole pane, which
  // leaves hardly anything to tell it apart from.
  QString big;
  for (int i = 0; i < 40; ++i) big += QStringLiteral("new %1\n").arg(i);
  struct Case {
    const char* name;
    QString left, right;
    bool showRight;
    bool distinct;
  };
  const std::vector<Case> cases = {
      {"one change covering nearly all the text", QStringLiteral("a\n"), QStringLiteral("a\n") + big, true,
       false},
      {"a small change", kLeft, kRight, true, true},
      {"a placeholder", kLeft, kRight, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    makePane(c.left, c.right, c.showRight);
    EXPECT_EQ(controller->hasDistinctChange(), c.distinct);
  }
  view->textStorage()->setAttributedString(makeContextAttributedString(kLeft));
  EXPECT_FALSE(controller->hasDistinctChange());
  QSignalSpy touched(controller.get(), &MergeToolTextViewController::didTouchConflictedEntry);
  // Setting an equal set is silent: the empty one matches the starting state, and of the two calls
  // with {3} the first one signals.
  controller->setTouchedConflictedEntryIndexes({});
  EXPECT_EQ(touched.count(), 0);
  controller->setTouchedConflictedEntryIndexes({3});
  controller->setTouchedConflictedEntryIndexes({3});
  EXPECT_EQ(touched.count(), 1);
}

TEST_F(PaneTest, FindBarInsetsTheText) {
  makePane(kLeft, kRight, true);
  EXPECT_EQ(view->topContentInset(), 0);
  view->showFindBar();
  // The events are run so that the bar has been laid out before its height is read. A fractional
  // height is rounded up, 27.5 to 28, so the inset is not smaller than the bar.
  QApplication::processEvents();
  EXPECT_GT(controller->findBarHeight(), 0);
  EXPECT_EQ(view->topContentInset(), int(std::ceil(controller->findBarHeight())));
  view->hideFindBar();
  QApplication::processEvents();
  EXPECT_EQ(view->topContentInset(), 0);
}

TEST_F(PaneTest, TextChangesAreHighlightedWithTheLatestTokens) {
  makePane(QStringLiteral("def f():\n    return 1\n"), QStringLiteral("def g():\n    return 2\n"), true);
  std::vector<TokenAndRange> applied;
  int themes = 0;
  // The styler is a pair of callbacks: the first gets the tokens and the offset they count from,
  // the second applies the theme. Setting the styler already runs the theme callback, before any
  // text has been highlighted.
  controller->setSyntaxStyler(
      {[&](platform::ui::TextStorage&, const HighlightReply& reply, qsizetype offset) {
         EXPECT_EQ(offset, 0);
         applied = reply.runs();
       },
       [&](platform::ui::TextStorage&) { ++themes; }});
  EXPECT_GE(themes, 1);
  controller->setHighlightFilename(QStringLiteral("left.py"));
  QSignalSpy spy(controller.get(), &MergeToolTextViewController::tokensApplied);
  // Emitting the signal by hand stands for an edit. The request goes out after a delay, so the
  // answer has to be waited for.
  Q_EMIT view->textDidChange();
  ASSERT_TRUE(spy.wait(30000));
  ASSERT_FALSE(applied.empty());
  EXPECT_EQ(applied.front().startIndex, 0);  // "def"
  EXPECT_EQ(applied.front().length, 3);

  // A burst of changes is sent once, after it pauses, with the latest text.
  spy.clear();
  view->setEditable(true);
  view->setSelectedRange(TextRange{0, 0});
  // The inserts follow one another without a wait, so they fall into one pause. The first line
  // becomes "#####def g():", whose comment token is at least five characters long.
  for (int i = 0; i < 5; ++i) view->insertText(QStringLiteral("#"));
  ASSERT_TRUE(spy.wait(30000));
  // A second answer for the same burst could still be on its way after the first. Once a later
  // pane has been served it would have come in, so the count of 1 is final.
  ASSERT_TRUE(aLaterPaneIsHighlighted());
  EXPECT_EQ(spy.count(), 1);
  ASSERT_FALSE(applied.empty());
  EXPECT_EQ(applied.front().startIndex, 0);  // the comment "#####..."
  EXPECT_GE(applied.front().length, 5);
}

TEST_F(PaneTest, TypingAtTheStartOfAnEmptyLineGoesIntoItsSegment) {
  makePane(QStringLiteral("a\n\nb\n"), QStringLiteral("a\nx\nb\n"), false);
  view->setEditable(true);
  const auto change = firstChange(text(), SegmentType::modification);
  ASSERT_TRUE(change);
  view->grab();  // number the lines once
  ASSERT_TRUE(controller->lineNumberCache());
  // Drawing filled the cache with one entry per line. This is the baseline for the check that
  // typing drops entries.
  ASSERT_EQ(controller->lineNumberCache()->lineCount(), 3u);
  view->setSelectedEntryIndex(change->index);
  view->setSelectedRange(TextRange{change->range.location, 0});
  QTest::keyClicks(view.get(), QStringLiteral("y"));
  EXPECT_EQ(text().string(), QStringLiteral("a\ny\nb\n"));
  // The caret sat on the boundary with the context before it, yet the "y" must join the
  // modification. The segment grows from {2, 1} to {2, 2}, the "y" and its LF.
  EXPECT_EQ(segmentIndexAt(text(), change->range.location), change->index);
  EXPECT_EQ(rangeOfSegmentIndex(text(), change->index), (TextRange{change->range.location, 2}));
  // The cache lost the edited line and what follows; drawing refills it.
  EXPECT_LT(controller->lineNumberCache()->lineCount(), 3u);
  view->grab();
  EXPECT_EQ(controller->lineNumberCache()->lineCount(), 3u);
  // The new text has the pane's font and paragraph style like the rest.
  const platform::AttributedString& t = text();
  EXPECT_TRUE(t.attribute(platform::AttributeKey::paragraphStyle(), change->range.location)
                  .as<platform::ParagraphStyle>());
}

TEST_F(PaneTest, FollowsTheWrapLinesSettingLive) {
  makePane(kLeft, kRight, true);
  // The setting is not made on the pane itself, so events are run after each write to let the pane
  // take it up before it is asked.
  Preferences::setWrapLines(false);
  QApplication::processEvents();
  EXPECT_FALSE(view->wrapsLines());
  EXPECT_EQ(view->horizontalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
  // Without wrapping no width limits a line, so the answer is no value at all rather than zero or
  // some large number.
  EXPECT_EQ(view->charactersPerLine(), std::nullopt);
  Preferences::setWrapLines(true);
  QApplication::processEvents();
  EXPECT_TRUE(view->wrapsLines());
  EXPECT_EQ(view->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
  EXPECT_TRUE(view->charactersPerLine().has_value());
}

// Over generated texts with CR LF, lone CR, U+2028, combining marks, emoji
// and a very long line: every selection copies the storage's text of it
// with the placeholder lines left out.
TEST_F(PaneTest, CopyOfAnySelectionLeavesOutExactlyThePlaceholders) {
  // The emoji take two UTF-16 units each in a QString, so a randomly chosen end can fall between
  // the halves of a surrogate pair.
  const QStringList pieces = {QStringLiteral("plain\n"), QStringLiteral("cr\rlf\r\n"),
                              QString::fromUtf8("sep\u2028arator\n"), QString::fromUtf8("e\u0301\u0302\n"),
                              QString::fromUtf8("\xF0\x9F\x98\x80\xF0\x9F\x91\x8D\n")};
  QString left, right;
  std::uint32_t seed = 7;
  // A linear congruential generator with a fixed seed gives the same texts and selections on each
  // run, so a failure can be repeated. Unsigned arithmetic wraps by definition, and the shift
  // keeps the upper 16 bits, which vary better than the low ones.
  const auto next = [&] { return (seed = seed * 1103515245u + 12345u) >> 16; };
  for (int i = 0; i < 40; ++i) {
    const QString piece = pieces[qsizetype(next() % pieces.size())];
    const unsigned side = next() % 4;
    // Side 1 goes to the right text alone, 2 to the left alone, 0 and 3 to both. About half the
    // pieces are therefore shared, and the others turn into changes.
    if (side != 1) left += piece;
    if (side != 2) right += piece;
    if (i == 20) left += QString(100001, QLatin1Char('w')) + QLatin1Char('\n');
  }
  for (bool showRight : {false, true}) {
    makePane(left, right, showRight);
    const platform::AttributedString& t = text();
    for (int i = 0; i < 50; ++i) {
      const qsizetype a = qsizetype(next()) % (t.length() + 1);
      const qsizetype b = qsizetype(next()) % (t.length() + 1);
      // The two ends come in either order: 9 and 4 give {4, 5}. Equal ends give an empty range.
      const TextRange range{std::min(a, b), std::abs(a - b)};
      const auto withoutPlaceholders = [&](TextRange r) {
        QString kept;
        // A null value means that the run lies outside a placeholder, and such runs are joined in
        // order. The expectation comes from the attributes alone, without the view's own copying.
        t.enumerateAttribute(emptySegmentKey(), r,
                             [&](const platform::AttributeValue& value, TextRange run, bool&) {
                               if (!value) kept += t.string().mid(run.location, run.length);
                             });
        return kept;
      };
      QString expected = withoutPlaceholders(range);
      view->setSelectedRange(range);
      // Cleared so that a copy that writes nothing cannot pass on the text of an earlier round.
      QApplication::clipboard()->clear();
      view->copy();
      const TextRange selected = view->selectedRange();
      if (selected.isEmpty()) continue;
      if (!(selected == range)) {
        // The view widened a split surrogate pair; compare against what it selected.
        expected = withoutPlaceholders(selected);
      }
      ASSERT_EQ(QApplication::clipboard()->text(), expected) << range.location << "+" << range.length;
    }
  }
}

TEST_F(PaneTest, WheelEventsGoToTheCompareViewUnlessThePaneScrollsAlone) {
  QString left;
  // Enough lines to overflow the pane; without room to scroll, scrollY would stay 0 in every case.
  for (int i = 0; i < 300; ++i) left += QStringLiteral("line %1\n").arg(i);
  makePane(left, left + QStringLiteral("more\n"), true);
  MergeToolScrollView* scrollView = controller->scrollView();
  int forwarded = 0;
  scrollView->setWheelForward([&](QWheelEvent*) { ++forwarded; });
  const auto wheel = [&](Qt::KeyboardModifiers modifiers) {
    const QPointF at(100, 100);
    // The angle of -120 is one ordinary wheel notch downwards in Qt's eighths of a degree. The
    // pixel delta stays null, so the angle is what there is to scroll by.
    return QWheelEvent(at, view->viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                       modifiers, Qt::NoScrollPhase, false);
  };
  struct Case {
    const char* name;
    Qt::KeyboardModifiers modifiers;
    bool single;
    bool scrolls;
  };
  const std::vector<Case> cases = {
      {"forwarded to the compare view", Qt::NoModifier, false, false},
      {"Alt scrolls the pane alone", Qt::AltModifier, false, true},
      {"the one-way pane scrolls by itself", Qt::NoModifier, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    view->setScrollY(0);
    forwarded = 0;
    scrollView->setShowingSingleText(c.single);
    QWheelEvent event = wheel(c.modifiers);
    // sendEvent delivers at once and does not take ownership, so the event can live on the stack
    // and the results can be read straight after.
    QApplication::sendEvent(view->viewport(), &event);
    EXPECT_EQ(view->scrollY() > 0, c.scrolls);
    EXPECT_EQ(forwarded, c.scrolls ? 0 : 1);
  }
  scrollView->setShowingSingleText(false);
  view->setScrollY(0);
  QWheelEvent alt = wheel(Qt::AltModifier);
  // Driving the scroll view directly turns the roles round: now the plain event scrolls the pane
  // and the Alt event does nothing, and neither is forwarded.
  scrollView->driveScrollWheel(&alt);
  EXPECT_EQ(view->scrollY(), 0);
  QWheelEvent plain = wheel(Qt::NoModifier);
  scrollView->driveScrollWheel(&plain);
  EXPECT_GT(view->scrollY(), 0);
  EXPECT_EQ(forwarded, 0);
}

TEST_F(PaneTest, OutOfPlaceRunsAreGreyAndItalicAfterAFontChange) {
  makePane(kLeft, kRight, true);
  const auto insertion = firstChange(text(), SegmentType::insertion);
  ASSERT_TRUE(insertion);
  view->textStorage()->addAttribute(keel2OutOfPlaceSegmentKey(), platform::AttributeValue::make(true),
                                    insertion->range);
  controller->setHasOutOfPlaceConflict(true);
  // Characters without a font or colour of their own show the view's.
  const auto fontAt = [&](qsizetype i) {
    const auto font = text().attribute(platform::ui::fontAttribute(), i).as<QFont>();
    return font ? *font : view->font();
  };
  const auto colourAt = [&](qsizetype i) {
    const auto colour = text().attribute(platform::ui::foregroundColorAttribute(), i).as<QColor>();
    return colour ? *colour : view->palette().color(QPalette::Text);
  };
  // With true the run turns italic and takes the secondary label colour; the later call with false
  // takes the slant off and keeps the colour. Offset 0 is context outside the run and shows that
  // the styling stays within it.
  controller->updateAttributes(true);
  EXPECT_TRUE(fontAt(insertion->range.location).italic());
  EXPECT_EQ(colourAt(insertion->range.location), style.secondaryLabel);
  EXPECT_FALSE(fontAt(0).italic());
  EXPECT_EQ(colourAt(0), style.text);
  controller->updateAttributes(false);
  EXPECT_FALSE(fontAt(insertion->range.location).italic());
  EXPECT_EQ(colourAt(insertion->range.location), style.secondaryLabel);
}

TEST_F(PaneTest, SelectionQueriesAndOverscroll) {
  makePane(kLeft, kRight, true);
  const auto insertion = firstChange(text(), SegmentType::insertion);
  ASSERT_TRUE(insertion);
  view->setSelectedRange(TextRange{0, 0});
  EXPECT_FALSE(view->selectedChangeSegment());
  // A caret inside the segment is enough for it to count as the selected change; no characters
  // need to be selected.
  view->setSelectedRange(TextRange{insertion->range.location + 1, 0});
  EXPECT_TRUE(view->selectedChangeSegment());
  EXPECT_FALSE(view->selectedConflictSegment());
  view->setSelectedEntryIndex(insertion->index);
  EXPECT_EQ(view->selectedEntryText(),
            QStringLiteral("GAMMA\n"));  // the engine pairs "gamma" with "inserted"
  view->setSelectedEntryIndex(999);
  EXPECT_EQ(view->selectedEntryText(), QString());

  // Adds the height of whatever surrounds the viewport, so that the viewport itself ends up 600
  // high and the inset comes to 150, a quarter of it.
  view->resize(480, 600 + (view->height() - view->viewport()->height()));
  QApplication::processEvents();
  ASSERT_EQ(view->viewport()->height(), 600);
  view->updateOverscrollInset();
  EXPECT_EQ(view->yOffset(), 150);
  view->setPaneOverscrollProportion(0.75);
  // At this height a quarter would be about 100 and three quarters about 300, so an unchanged 150
  // shows that the inset was not worked out again.
  view->resize(480, 400);
  QApplication::processEvents();
  EXPECT_EQ(view->yOffset(), 150);  // out of range: left as it was
}

TEST_F(PaneTest, UntouchedConflictMarkAndLineEndingLabels) {
  makePane(QStringLiteral("a\r\nb\r\nc\r\n"), QStringLiteral("a\r\nc\r\n"), false);
  view->layoutManager().setMiddlePane(true);
  view->setDrawsNewlinesIfCarriageReturnDetected(true);
  view->updateCarriageReturnDetected();
  ASSERT_TRUE(view->carriageReturnDetected());
  const auto removal = firstChange(text(), SegmentType::removal);
  ASSERT_TRUE(removal);
  // Shown on the left the removal has text; make it an untouched placeholder for the probe.
  view->textStorage()->setAttributedString(*comparison.right);
  // Looked up again because the earlier range belongs to the text that was just replaced. In the
  // right text the removed "b" is a placeholder.
  const auto empty = firstChange(text(), SegmentType::removal);
  ASSERT_TRUE(empty && isEmptySegmentAt(text(), empty->range.location));
  view->textStorage()->addAttribute(keel2UntouchedConflictSegmentKey(), platform::AttributeValue::make(true),
                                    empty->range);
  view->viewport()->update();
  QApplication::processEvents();
  const QImage image = grab();
  const double dA = view->digitAdvance();
  const QRectF line = view->lineFragmentRect(empty->range.location);
  // The probe is the second digit cell of the gutter: pixels 8 to 15 when the digit advance is 8.
  EXPECT_TRUE(holds(image, QRect(int(dA), onScreen(line.topLeft()).y(), int(dA), int(line.height())),
                    style.conflict));
  // Each line ending has its label pill right of the line's glyphs.
  const QRectF first = view->lineFragmentRect(0);
  // Offset 1 lies between "a" and its CR LF, so the caret there shows where the glyphs end. The
  // probe covers one to three digit advances beyond it.
  const QRectF caret = view->caretRect(1);
  EXPECT_TRUE(holds(image,
                    QRect(onScreen(caret.topLeft()).x() + int(dA), onScreen(first.topLeft()).y(), int(2 * dA),
                          int(first.height())),
                    style.tertiaryLabel));
}

TEST_F(PaneTest, APaneReleasedWhileHighlightingGetsNothing) {
  makePane(QStringLiteral("def f():\n    return 1\n"), QStringLiteral("def g():\n    return 2\n"), true);
  int applied = 0;
  // The counter lives outside the controller, so a callback that still ran after the release would
  // show up in it.
  controller->setSyntaxStyler(
      {[&](platform::ui::TextStorage&, const HighlightReply&, qsizetype) { ++applied; }, {}});
  controller->setHighlightFilename(QStringLiteral("a.py"));
  Q_EMIT view->textDidChange();
  // Released once its request has left: a timer of the same delay, started
  // after the pane's, has fired.
  QTimer delay;
  delay.setTimerType(Qt::CoarseTimer);
  delay.setSingleShot(true);
  QSignalSpy delayed(&delay, &QTimer::timeout);
  delay.start(MergeToolTextViewController::kHighlightDelayMilliseconds);
  ASSERT_TRUE(delayed.wait(30000));
  controller.reset();
  // Waits until the service has answered past the released pane's request. Without this, a count
  // of 0 could just mean that the answer had not come yet.
  ASSERT_TRUE(aLaterPaneIsHighlighted());
  EXPECT_EQ(applied, 0);
}
