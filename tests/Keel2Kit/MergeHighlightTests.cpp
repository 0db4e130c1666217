/*
 * Tests how the compare view decides which side each merge segment follows, and what it marks and
 * draws from that decision. Segments made by hand are loaded into a shown view, choices and edits
 * change the middle pane, and the tests read the side, the published indices, the highlight runs
 * or the painted divider. Highlights are applied after an edit has returned, so tests that need
 * them wait for the manager's signal or poll.
 */
#include "MergeFixture.h"

#include "Keel2Kit/compare/DynamicMiniDiffManager.h"
#include "Keel2Kit/compare/MergeSplitViewController.h"
#include "Keel2Kit/compare/MergeToolDividerPathsView.h"
#include "Keel2Kit/model/PaneAttributes.h"

#include <QImage>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

using namespace vantry;
using platform::TextRange;
using test::MergeSegment;

namespace {

QString s(const char* text) { return QString::fromUtf8(text); }

// Adds access to the manager that holds the sides and to the highlight runs in the middle text, on
// top of the fixture that owns the view.
class MergeHighlight : public test::MergeViewTest {
 protected:
  DynamicMiniDiffManager& manager() const { return *view->dynamicMiniDiffManager(); }
  std::vector<TextRange> highlighted() const {
    std::vector<TextRange> runs;
    middleText().enumerateAttribute(keel2HighlightKey(), {0, middleText().length()},
                                    [&](const platform::AttributeValue& value, TextRange range, bool&) {
                                      // The enumeration can also report stretches without the
                                      // attribute, with an empty value; those are not highlights.
                                      if (value) runs.push_back(range);
                                    });
    return runs;
  }
  // Types `text` at `offset` in segment `index` and waits for the update.
  void type(std::int64_t index, qsizetype offset, qsizetype length, const QString& text) {
    // The spy has to exist before the edit, or a signal sent early would be missed.
    QSignalSpy applied(&manager(), &DynamicMiniDiffManager::highlightsApplied);
    // The offset counts from the start of the segment and is turned into a position in the whole
    // middle text; a length of 0 inserts without replacing.
    ASSERT_TRUE(middle()->replaceRange({run(index).location + offset, length}, text));
    ASSERT_TRUE(applied.wait(5000));
  }
};

TEST_F(MergeHighlight, EachSegmentStartsWithTheSideItsTextsName) {
  const std::vector<MergeSegment> segments = {
      {SegmentType::context, s("a\n"), s("a\n"), s("a\n")},
      {SegmentType::conflict, s("l\n"), s(""), s("r\n")},
      {SegmentType::insertion, s(""), s("ins\n"), s("ins\n")},
      {SegmentType::removal, s("gone\n"), s(""), s("")},
      {SegmentType::modification, s("old\n"), s("new\n"), s("new\n")},
      {SegmentType::modification, s("old\n"), s("mine\n"), s("new\n")},
      {SegmentType::modification, s("old\n"), s(""), s("new\n")},
      {SegmentType::unmatched, s("same\n"), s("x\n"), s("same\n")},
      {SegmentType::unmatched, s(""), s("x\n"), s("y\n")},
  };
  // The middle decides: equal to both sides gives left (0), equal to the right alone gives right
  // (2, 3 and 4, where 3 is empty on both). An untouched conflict (1), a text unlike either side
  // (5), an emptied one (6) and one between two equal sides (7) have none. In 8 only the right has
  // text to compare with.
  const std::vector<std::optional<Side>> expected = {
      Side::left,   std::nullopt, Side::right,  Side::right, Side::right,
      std::nullopt, std::nullopt, std::nullopt, Side::right,
  };
  load(segments);
  ASSERT_NE(view->dynamicMiniDiffManager(), nullptr);
  std::vector<std::int64_t> published;
  const platform::Subscription sink = manager().segmentInvalidated().subscribe(
      [&](const std::int64_t& index) { published.push_back(index); });
  for (size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(manager().side(std::int64_t(i)), expected[i]);
  }
  // Only a decided side is published.
  for (std::int64_t index : published) EXPECT_TRUE(index == -1 || manager().side(index)) << index;
  // A touched conflict is decided like a modification.
  select(1);
  view->chooseRight();
  EXPECT_EQ(manager().side(1), Side::right);
  // Choose all sets every side, publishing each index in turn.
  published.clear();
  view->chooseAllFromLeft();
  // Segment 0 was on the left already and is published all the same.
  EXPECT_EQ(published, (std::vector<std::int64_t>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
  for (std::int64_t i = 0; i < 9; ++i) EXPECT_EQ(manager().side(i), Side::left);
}

TEST_F(MergeHighlight, OnlyASideDecidedAfterNoneWasGivenIsPublished) {
  // A first decision is made as a pane draws the segment: publishing it
  // would ask for that drawing again.
  const std::vector<MergeSegment> segments = {
      {SegmentType::context, s("a\n"), s("a\n"), s("a\n")},
      {SegmentType::conflict, s("l\n"), s(""), s("r\n")},
      {SegmentType::modification, s("old\n"), s("new\n"), s("new\n")},
  };
  load(segments);
  std::vector<std::int64_t> published;
  const platform::Subscription sink = manager().segmentInvalidated().subscribe(
      [&](const std::int64_t& index) { published.push_back(index); });
  published.clear();
  // These are the first questions about the sides since the subscription, and the empty list below
  // shows that asking publishes nothing.
  EXPECT_EQ(manager().side(0), Side::left);
  EXPECT_EQ(manager().side(2), Side::right);
  EXPECT_EQ(manager().side(1), std::nullopt);
  EXPECT_TRUE(published.empty());
  // The untouched conflict was drawn without a side; once chosen it has one.
  select(1);
  view->chooseRight();
  EXPECT_EQ(manager().side(1), Side::right);
  // Searches for the index instead of comparing the whole list, since the choice may publish other
  // segments as well.
  EXPECT_NE(std::find(published.begin(), published.end(), 1), published.end());
}

TEST_F(MergeHighlight, AnEditMarksWhatDiffersFromTheSideAndSwitchesToTheCloserSide) {
  const std::vector<MergeSegment> segments = {
      {SegmentType::context, s("a\n"), s("a\n"), s("a\n")},
      {SegmentType::modification, s("the slow red fox\n"), s("the quick fox\n"), s("the quick fox\n")},
      {SegmentType::context, s("b\n"), s("b\n"), s("b\n")},
  };
  load(segments);
  EXPECT_TRUE(highlighted().empty());
  select(1);
  // "the quick " is 10 characters long, so the 6 new ones take offsets 10 to 16 of the segment,
  // which are the bounds checked below.
  type(1, 10, 0, s("brown "));
  EXPECT_EQ(segmentText(1), s("the quick brown fox\n"));
  const std::vector<TextRange> marks = highlighted();
  ASSERT_FALSE(marks.empty());
  const qsizetype start = run(1).location;
  for (const TextRange& mark : marks) {
    SCOPED_TRACE(mark.location);
    EXPECT_GE(mark.location, start + 10);
    EXPECT_LE(mark.end(), start + 16);
  }
  // Rewritten towards the left text: the side switches, and the marks
  // compare with the left text from then on.
  ASSERT_TRUE(middle()->replaceRange({start, run(1).length - 1}, s("the slow red fox!")));
  // The side changes some time after the edit, so it is polled and not read once.
  QTRY_COMPARE_WITH_TIMEOUT(manager().side(1), std::optional(Side::left), 5000);
  // "the slow red fox" has 16 characters and now matches the left text, which leaves the "!" at
  // offset 16 as the single mark. The start still holds because nothing before the segment has
  // changed.
  QTRY_VERIFY_WITH_TIMEOUT(highlighted().size() == 1 && highlighted()[0].location == start + 16, 5000);
}

TEST_F(MergeHighlight, ALongConflictIsScoredWithinItsCap) {
  // Two rows of the score over fifty thousand characters would still be
  // small, but the product of the lengths is what the cap bounds.
  QString left;
  QString right;
  for (int i = 0; i < 1000; ++i) {
    left += QStringLiteral("left line %1 with words\n").arg(i, 5);
    right += QStringLiteral("right line %1 with words\n").arg(i, 5);
  }
  // Each left line has 27 characters, the number being padded to five, so the text has 27000 and
  // the conflict's left side twice that.
  ASSERT_GT(left.size(), 24000);
  const std::vector<MergeSegment> segments = {
      {SegmentType::context, s("a\n"), s("a\n"), s("a\n")},
      {SegmentType::conflict, left + left, s(""), right + right},
      {SegmentType::context, s("b\n"), s("b\n"), s("b\n")},
  };
  load(segments);
  select(1);
  view->chooseLeft();
  // Decided now, as drawing the segment would, while it equals the left text.
  ASSERT_EQ(manager().side(1), Side::left);
  QSignalSpy applied(&manager(), &DynamicMiniDiffManager::highlightsApplied);
  ASSERT_TRUE(middle()->replaceRange({run(1).location + 5, 0}, s("X")));
  // The wait is longer than in the other tests because the segment has 54000 characters.
  ASSERT_TRUE(applied.wait(20000));
  EXPECT_EQ(manager().side(1), Side::left);
  // Both texts begin with the same 27000 characters and differ after that. Scoring the same as two
  // identical beginnings shows that nothing past kScoredLength counts.
  EXPECT_DOUBLE_EQ(
      DynamicMiniDiffManager::cappedSimilarity(left + left, left + right),
      DynamicMiniDiffManager::cappedSimilarity(left.left(DynamicMiniDiffManager::kScoredLength),
                                               left.left(DynamicMiniDiffManager::kScoredLength)));
}

TEST_F(MergeHighlight, TheLinkOnTheSideNotTakenFadesFromThePlainBackground) {
  const std::vector<MergeSegment> segments = {
      {SegmentType::context, s("a\n"), s("a\n"), s("a\n")},
      {SegmentType::conflict, s("l\n"), s(""), s("r\n")},
      {SegmentType::context, s("b\n"), s("b\n"), s("b\n")},
  };
  load(segments);
  EXPECT_FALSE(view->choiceGradient(1, Side::left)) << "an untouched conflict has no side";
  select(1);
  view->chooseRight();
  // The right side was taken, so the link to the left pane is the one that fades; the taken side
  // has no gradient, as checked below.
  const auto fade = view->choiceGradient(1, Side::left);
  ASSERT_TRUE(fade);
  EXPECT_EQ(fade->first, view->style().textBackground);
  EXPECT_EQ(fade->second, view->style().shadesOf(SegmentType::conflict).faintFillColor);
  EXPECT_FALSE(view->choiceGradient(1, Side::right));

  MergeToolDividerPathsView* strip = view->mergeSplitViewController()->divider(Side::left);
  // The choice changed the middle text, so the paths are rebuilt before the strip is painted and
  // measured; otherwise the box could belong to the old layout.
  strip->invalidatePaths();
  strip->updatePathsIfNeeded();
  const QImage image = strip->grab().toImage();
  QRectF box;
  for (const auto& band : strip->paths()) {
    if (band.index == 1) box = band.path.boundingRect();
  }
  // The box stays empty if no band has index 1, and the sample points below would then mean
  // nothing.
  ASSERT_FALSE(box.isEmpty());
  // Sums the differences of the three colour channels: 0 for equal colours, 765 between black and
  // white.
  const auto distance = [](QColor a, QColor b) {
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
  };
  const int y = int(box.center().y());
  // The samples lie at 20 and 80 percent of the band's width, inside its edges, on the row through
  // its centre.
  const QColor nearLeft = image.pixelColor(int(box.left() + box.width() * 0.2), y);
  const QColor nearMiddle = image.pixelColor(int(box.left() + box.width() * 0.8), y);
  // The two samples are compared with each other and not with exact colours: the one near the left
  // pane must be closer to the plain background, and the one near the middle closer to the
  // conflict's faint fill.
  EXPECT_LT(distance(nearLeft, fade->first), distance(nearMiddle, fade->first));
  EXPECT_LT(distance(nearMiddle, fade->second), distance(nearLeft, fade->second));
}

}  // namespace
