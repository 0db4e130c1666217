#include "GitCore/git/Preferences.h"
#include "Keel2Core/compare/SegmentAttributes.h"
#include "Keel2Core/compare/TwoWayComparison.h"
#include "Keel2Kit/compare/Keel2ViewController.h"
#include "Keel2Kit/model/PaneIndex.h"
#include "Keel2Kit/model/ScrollAnchoring.h"
#include "Keel2Kit/panes/MergeToolTextView.h"
#include "Keel2Kit/panes/MergeToolTextViewController.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>

using namespace vantry;
using platform::TextRange;

namespace {

// Two files of `count` lines, all short enough never to wrap; the right
// one changes every 37th line and has two more lines after every 501st, so
// that it is the taller one and its lines stand ever further from the
// left's.
std::pair<QString, QString> twoFiles(int count) {
  QString left;
  QString right;
  for (int i = 0; i < count; ++i) {
    const QString line = QStringLiteral("line %1 of the file\n").arg(i);
    left += line;
    right += i % 37 == 7 ? QStringLiteral("line %1 changed\n").arg(i) : line;
    if (i % 501 == 300) right += QStringLiteral("inserted\ninserted again\n");
  }
  return {left, right};
}

// Where a pane's lines are once all of them are measured: every line of
// these texts is one paragraph of the same height. The scroll
// synchronisation worked out on this geometry is where a follower belongs.
class LineGeometry {
 public:
  LineGeometry(const MergeToolTextViewController& pane, double lineHeight)
      : m_view(*pane.textView()), m_lineHeight(lineHeight) {}

  scrollAnchoring::PaneMetrics metrics() const {
    const double visible = m_view.viewport()->height();
    const double overscroll = std::round(visible * m_view.overscrollProportion());
    return {m_view.scrollY(), visible, 0, 0, double(m_view.paragraphs().count()) * m_lineHeight + overscroll};
  }
  std::optional<QRectF> rect(std::int64_t segment) const {
    const auto range = rangeOfSegmentIndex(text(), segment);
    if (!range || range->isEmpty()) return std::nullopt;
    const double top = line(range->location) * m_lineHeight;
    const double bottom = (line(range->end() - 1) + 1) * m_lineHeight;
    return QRectF(0, top, m_view.viewport()->width(), bottom - top);
  }
  scrollAnchoring::ScrollAnchor anchor() const {
    const scrollAnchoring::PaneMetrics pane = metrics();
    const double centre = pane.visibleY + pane.visibleHeight / 2;
    const qsizetype paragraph = std::min(qsizetype(centre / m_lineHeight), m_view.paragraphs().count() - 1);
    const std::int64_t at =
        scrollAnchoring::anchorCharacterIndex(m_view.paragraphs().start(paragraph), text().length());
    const std::int64_t segment = segmentIndexAt(text(), at);
    return {segment, scrollAnchoring::fraction(centre, rect(segment)), scrollAnchoring::ratio(pane)};
  }

 private:
  const platform::AttributedString& text() const { return m_view.textStorage()->attributedString(); }
  double line(qsizetype character) const { return double(m_view.paragraphs().paragraphAt(character)); }

  const MergeToolTextView& m_view;
  double m_lineHeight;
};

class PanePaging : public ::testing::Test {
 protected:
  void TearDown() override { Preferences::setWrapLines(m_wrapped); }

  static const DiffToolAttributedStrings& comparison(int count) {
    // Compared once a size: the comparison takes longer than the paging.
    static std::map<int, DiffToolAttributedStrings> made;
    if (!made.count(count)) {
      const auto [left, right] = twoFiles(count);
      made[count] = *compareTexts(left, right, false, true, true);
    }
    return made[count];
  }

  const bool m_wrapped = Preferences::wrapLines();
};

// Lines out of sight count as tall as those laid out, also once the pane
// has given them its paragraph style after the text came: the panes'
// geometry does not depend on which of their lines were drawn.
TEST_F(PanePaging, LinesNotLaidOutCountAsTallAsLaidOutOnes) {
  for (const bool wraps : {false, true}) {
    SCOPED_TRACE(wraps ? "wrapped" : "not wrapped");
    Preferences::setWrapLines(wraps);
    Keel2ViewController view;
    view.resize(900, 500);
    view.show();
    QApplication::processEvents();
    view.load(comparison(10000));
    QApplication::processEvents();
    for (const MergePane which : {MergePane::left, MergePane::right}) {
      const MergeToolTextView* text = view.pane(which)->textView();
      ASSERT_TRUE(text->heights().isMeasured(0));
      qsizetype estimated = 0;
      for (qsizetype p = 0; p < text->paragraphs().count(); ++p) estimated += !text->heights().isMeasured(p);
      ASSERT_GT(estimated, text->paragraphs().count() / 2);
      // The empty paragraph after the final line feed has no style of its own.
      const qsizetype lines = text->paragraphs().count() - 1;
      EXPECT_EQ(text->heights().top(lines), double(lines) * text->heights().height(0));
    }
  }
}

// Pages in a comparison of `count` lines, in one pane, with lines wrapped or not.
class PanePagingSizes : public PanePaging, public ::testing::WithParamInterface<std::tuple<int, Side, bool>> {
 protected:
  void SetUp() override { Preferences::setWrapLines(std::get<2>(GetParam())); }
};

TEST_P(PanePagingSizes, EveryPressMovesAPageAndThePanesStayAligned) {
  const auto [count, side, wraps] = GetParam();
  Keel2ViewController view;
  view.resize(900, 500);
  view.show();
  QApplication::processEvents();
  view.load(comparison(count));
  QApplication::processEvents();
  ASSERT_EQ(view.pane(MergePane::left)->textView()->wrapsLines(), wraps);
  MergeToolTextViewController* driver = view.pane(mergePane(side));
  MergeToolTextViewController* follower = view.pane(side == Side::left ? MergePane::right : MergePane::left);
  MergeToolTextView* text = driver->textView();
  text->setFocus();
  text->setScrollY(0);
  QApplication::processEvents();
  ASSERT_TRUE(text->heights().isMeasured(0));
  const double lineHeight = text->heights().height(0);
  const LineGeometry driverLines(*driver, lineHeight);
  const LineGeometry followerLines(*follower, lineHeight);
  const double page = text->viewport()->height();
  const double heightDifference =
      std::max(driverLines.metrics().textHeight, followerLines.metrics().textHeight);
  // The follower stands where the driver's anchor puts it on measured
  // lines (to the pixel the scroll position is rounded to), after every
  // press: no drift builds up.
  const auto expectAligned = [&] {
    const scrollAnchoring::ScrollAnchor anchor = driverLines.anchor();
    const std::optional<double> expected =
        scrollAnchoring::followY(followerLines.metrics(), followerLines.rect(anchor.segmentIndex),
                                 anchor.fraction, anchor.ratio, heightDifference);
    ASSERT_TRUE(expected);
    ASSERT_NEAR(follower->textView()->scrollY(), *expected, 1);
  };
  const struct {
    Qt::Key key;
    int presses;
  } runs[] = {{Qt::Key_PageDown, 40}, {Qt::Key_PageUp, 10}};
  for (const auto& run : runs) {
    for (int press = 1; press <= run.presses; ++press) {
      SCOPED_TRACE(testing::Message() << (run.key == Qt::Key_PageDown ? "Page Down " : "Page Up ") << press);
      const double before = text->scrollY();
      QTest::keyClick(text, run.key);
      const double moved = std::abs(text->scrollY() - before);
      EXPECT_GE(moved, page - 2 * lineHeight);
      EXPECT_LE(moved, page);
      expectAligned();
      if (HasFatalFailure()) return;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Sizes, PanePagingSizes,
                         ::testing::Combine(::testing::Values(10000, 200000),
                                            ::testing::Values(Side::left, Side::right), ::testing::Bool()),
                         [](const ::testing::TestParamInfo<std::tuple<int, Side, bool>>& param) {
                           return std::to_string(std::get<0>(param.param)) +
                                  (std::get<1>(param.param) == Side::left ? "LinesLeft" : "LinesRight") +
                                  (std::get<2>(param.param) ? "Wrapped" : "");
                         });

}  // namespace
