/*
 * Drives a whole compare view without a repository and checks that its panes, divider strip,
 * header and scroll map agree with one another. The fixture's show() builds a view, puts it on
 * screen and loads two texts; tests then step, click, type, scroll or resize, pump the event loop
 * where the effect comes later, and read the result back. Segment indexes tie the parts together:
 * the same index names a change in both panes, its band on the strip and the selection. Delegates
 * are locals of a test, which detaches them before it ends.
 */
#include "Keel2Core/compare/SegmentAttributes.h"
#include "Keel2Core/compare/TwoWayComparison.h"
#include "Keel2Kit/compare/ConflictMarkersNotice.h"
#include "Keel2Kit/compare/Keel2HUDView.h"
#include "Keel2Kit/compare/Keel2HeaderViewController.h"
#include "Keel2Kit/compare/Keel2ViewController.h"
#include "Keel2Kit/compare/Keel2ViewControllerDelegate.h"
#include "Keel2Kit/compare/MergeSplitViewController.h"
#include "Keel2Kit/compare/MergeToolDividerPathsView.h"
#include "Keel2Kit/compare/MergeToolSplitView.h"
#include "Keel2Kit/compare/OneTwoWayTabViewController.h"
#include "Keel2Kit/compare/StaticMiniDiffManager.h"
#include "Keel2Kit/model/PaneAttributes.h"
#include "Keel2Kit/model/PaneIndex.h"
#include "Keel2Kit/panes/ABFilenameProvider.h"
#include "Keel2Kit/panes/MergeToolScroller.h"
#include "Keel2Kit/panes/MergeToolTextView.h"
#include "Keel2Kit/panes/MergeToolTextViewController.h"
#include "platform/ui/document/Document.h"
#include "platform/ui/document/WindowController.h"
#include "platform/ui/text/TextAttributes.h"
#include "tests/common/TestSupport.h"

#include <QApplication>
#include <QImage>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <cstdlib>

using namespace vantry;
using platform::AttributedString;
using platform::TextRange;

namespace {

// Two 200-line files; the right one changes a line every 40 lines, inserts
// three lines near the middle and drops one near the end.
std::pair<QString, QString> twoFiles() {
  QString left;
  QString right;
  for (int i = 0; i < 200; ++i) {
    const QString line = QStringLiteral("line %1 of the file, with some words\n").arg(i);
    left += line;
    if (i == 190) continue;
    right += i % 40 == 7 ? QStringLiteral("line %1 of the file, with other words\n").arg(i) : line;
    if (i == 100) right += QStringLiteral("added one\nadded two\nadded three\n");
  }
  return {left, right};
}

// Claims to change files at the ends and counts the requests instead of opening anything, so a
// test can tell a file change from a wrap within the file.
class FileMover : public Keel2ViewControllerDelegate {
 public:
  bool changesFilesAtEnds() const override { return true; }
  void goToNextFile() override { ++next; }
  void goToPreviousFile() override { ++previous; }
  int next = 0;
  int previous = 0;
};

class CompareView : public ::testing::Test {
 protected:
  // Equal texts make no comparison: both panes then hold one context segment.
  void show(const QString& left, const QString& right, bool dark = false) {
    std::optional<DiffToolAttributedStrings> texts = compareTexts(left, right, false, true, true);
    if (!texts) {
      texts.emplace();
      texts->left = std::make_shared<const AttributedString>(makeContextAttributedString(left));
      texts->right = std::make_shared<const AttributedString>(makeContextAttributedString(right));
    }
    // A second show() in one test destroys the first view, so pane pointers and spies taken from
    // that one are no longer of use.
    view = std::make_unique<Keel2ViewController>();
    view->setAppearance(dark);
    view->resize(900, 500);
    view->show();
    // Lets the layout settle before the load, so the texts arrive in panes that have their real
    // sizes.
    QApplication::processEvents();
    view->load(*texts);
    QApplication::processEvents();
  }

  const AttributedString& text(MergeToolTextViewController* pane) const {
    return pane->textView()->textStorage()->attributedString();
  }
  std::vector<std::int64_t> changes(MergeToolTextViewController* pane) const {
    std::vector<std::int64_t> indexes;
    // The indexes are taken from the segments themselves. Context segments are left out, so the
    // list may have gaps, and tests compare its entries with selected() instead of counting from
    // 0.
    for (const NonContextSegment& s : nonContextSegments(text(pane), TextRange{0, text(pane).length()})) {
      indexes.push_back(s.index);
    }
    return indexes;
  }
  // The right pane speaks for both here; tests that care about the left one ask it separately.
  std::int64_t selected() const { return view->pane(MergePane::right)->textView()->selectedEntryIndex(); }

  std::unique_ptr<Keel2ViewController> view;
};

// Adds up the differences of the three channels and ignores alpha. Against (100, 100, 100), (104,
// 104, 104) differs by 12 and passes, while (104, 104, 105) differs by 13 and fails.
bool near(const QColor& a, const QColor& b) {
  return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) <= 12;
}

}  // namespace

TEST_F(CompareView, StepsThroughChangesAndWrapsOnce) {
  const auto [left, right] = twoFiles();
  show(left, right);
  const std::vector<std::int64_t> all = changes(view->pane(MergePane::right));
  ASSERT_GE(all.size(), 4u);
  EXPECT_EQ(selected(), all.front()) << "loading selects the first change";
  EXPECT_EQ(view->pane(MergePane::left)->textView()->selectedEntryIndex(), all.front())
      << "both panes select it";

  QSignalSpy loops(view.get(), &Keel2ViewController::didLoop);
  // Starts at 1, because the load has already selected the first change.
  for (size_t i = 1; i < all.size(); ++i) {
    view->nextChange();
    EXPECT_EQ(selected(), all[i]);
  }
  EXPECT_EQ(loops.count(), 0);
  view->nextChange();
  EXPECT_EQ(selected(), all.front()) << "past the last change: back to the first";
  ASSERT_EQ(loops.count(), 1);
  EXPECT_EQ(loops.at(0).at(0).value<changeNavigation::Loop>(), changeNavigation::Loop::toTop);
  // The selection is on the first change again, so this step wraps the other way, to the last one.
  view->previousChange();
  EXPECT_EQ(selected(), all.back());

  // The selected change is in sight in both panes.
  for (MergeToolTextViewController* pane : {view->pane(MergePane::left), view->pane(MergePane::right)}) {
    const std::optional<QRectF> rect = pane->rect(all.back());
    ASSERT_TRUE(rect);
    const double top = pane->textView()->scrollY();
    // Together the two checks ask for an overlap with the visible range; a change that is partly
    // in sight passes.
    EXPECT_LT(rect->top(), top + pane->textView()->viewport()->height());
    EXPECT_GT(rect->bottom(), top);
  }
}

TEST_F(CompareView, NoChangeAndOneChange) {
  show(QStringLiteral("same\ntext\n"), QStringLiteral("same\ntext\n"));
  QSignalSpy loops(view.get(), &Keel2ViewController::didLoop);
  view->nextChange();
  view->previousChange();
  // With nothing to step to, the selection stays at 0 and no loop is reported, although both
  // directions were tried.
  EXPECT_EQ(selected(), 0);
  EXPECT_EQ(loops.count(), 0);

  show(QStringLiteral("a\nb\nc\n"), QStringLiteral("a\nB\nc\n"));
  const std::vector<std::int64_t> one = changes(view->pane(MergePane::right));
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(selected(), one.front());
  // The first spy watched the view that show() has just replaced, so the new view needs its own.
  QSignalSpy again(view.get(), &Keel2ViewController::didLoop);
  view->nextChange();
  EXPECT_EQ(selected(), one.front()) << "the only change again, after the loop display";
  EXPECT_EQ(again.count(), 1);
  EXPECT_EQ(view->hud()->state().type(), HUDState::Type::loopToTop);
}

TEST_F(CompareView, RepositoryWindowMovesToTheNextFileUnlessOptionIsHeld) {
  const auto [left, right] = twoFiles();
  show(left, right);
  FileMover mover;
  view->setDelegate(&mover);
  const std::vector<std::int64_t> all = changes(view->pane(MergePane::right));
  // Ends on the last change; the step after the loop is the one that leaves the file.
  for (size_t i = 1; i < all.size(); ++i) view->nextChange();
  view->nextChange();
  EXPECT_EQ(mover.next, 0) << "the file change runs after the step";
  QApplication::processEvents();
  EXPECT_EQ(mover.next, 1);
  // Asking for the next file does not wrap the selection as well.
  EXPECT_EQ(selected(), all.back());
  // The argument stands for the Option key: the step wraps within this file and the host is not
  // asked.
  view->nextChange(true);
  QApplication::processEvents();
  EXPECT_EQ(mover.next, 1);
  EXPECT_EQ(selected(), all.front());
  // `mover` is destroyed at the end of the test, while the fixture's view lives a little longer
  // and must not keep its address.
  view->setDelegate(nullptr);
}

TEST_F(CompareView, FollowerShowsTheDriversSegment) {
  const auto [left, right] = twoFiles();
  show(left, right);
  MergeToolTextViewController* driver = view->scrollDriver().driver;
  ASSERT_TRUE(driver);
  // The furthest scroll position. A text 4000 high with 500 visible can scroll to 3500, and the
  // positions below are shares of that.
  const double end = driver->scrollMetrics().textHeight - driver->scrollMetrics().visibleHeight;
  const std::vector<double> positions = {0, end * 0.3, end * 0.5, end * 0.8};
  for (double y : positions) {
    SCOPED_TRACE(y);
    driver->textView()->setScrollY(y);
    // Followers are checked after the event loop has run, so they may move later than the driver.
    QApplication::processEvents();
    const scrollAnchoring::ScrollAnchor anchor = driver->scrollAnchor();
    for (MergeToolTextViewController* follower : view->scrollDriver().followers) {
      // Segments are compared and not pixels: the right text has three lines more in the middle,
      // so equal positions would not show equal places.
      EXPECT_EQ(follower->scrollAnchor().segmentIndex, anchor.segmentIndex);
    }
  }
}

TEST_F(CompareView, HeadingsFollowThePaneEdges) {
  show(QStringLiteral("a\nb\n"), QStringLiteral("a\nc\n"));
  Keel2HeaderViewController* header = view->headerViewController();
  MergeToolTextView* left = view->pane(MergePane::left)->textView();
  MergeToolTextView* right = view->pane(MergePane::right)->textView();
  const auto check = [&] {
    QApplication::processEvents();
    // QRect::right() is left + width - 1, hence the 1 added here. A heading at 0 with a width of
    // 400 has right() 399, and the pane's edge is at 400.
    EXPECT_EQ(header->headingGeometry(Side::left).right() + 1,
              left->mapTo(view.get(), QPoint(left->width(), 0)).x());
    EXPECT_EQ(header->headingGeometry(Side::right).left(), right->mapTo(view.get(), QPoint(0, 0)).x());
    EXPECT_EQ(header->headingGeometry(Side::right).right(), view->width() - 1);
    // The swap button's centre has to lie between the two headings, which is the gap above the
    // strip.
    const QRect swap = header->swapStack()->geometry();
    EXPECT_GE(swap.center().x(), header->headingGeometry(Side::left).right());
    EXPECT_LE(swap.center().x(), header->headingGeometry(Side::right).left())
        << "the swap button over the strip";
  };
  check();
  // Moves the divider with the view's size unchanged; the resize below then changes the width of
  // the whole. The headings have to follow in both cases.
  view->mergeSplitViewController()->splitView()->setSizes({360, 540});
  check();
  view->resize(1100, 500);
  check();
  EXPECT_TRUE(header->middleStack()->isHidden()) << "two panes: no middle heading";
  EXPECT_LT(header->height(), 40) << "a strip, not a share of the view";
}

namespace {

// A merge result that already held conflict markers.
struct MarkedTexts : Keel2AttributedStringsProvider {
  SharedAttributedString left;
  SharedAttributedString right;
  SharedAttributedString leftAttributedString() const override { return left; }
  // hasMiddleContent() is false, so this text only fills the interface and the left one will do.
  SharedAttributedString middleAttributedString() const override { return left; }
  SharedAttributedString rightAttributedString() const override { return right; }
  std::int64_t conflictCount() const override { return 0; }
  bool hasMiddleContent() const override { return false; }
  bool hasPreexistingConflictMarkers() const override { return true; }
  Encoding outputEncoding() const override { return Encoding::utf8(); }
};

// Presents nothing: it keeps the alert, its window and the response, so a test can look at the
// view while the question is open and answer it by calling `pending`.
class HeldAlert : public platform::ui::AlertPresenter {
 public:
  void present(const platform::ui::Alert& alert, QWidget* window, Response done) override {
    shown = alert;
    sheetWindow = window;
    pending = std::move(done);
  }
  std::optional<platform::ui::Alert> shown;
  QWidget* sheetWindow = nullptr;
  Response pending;
};

}  // namespace

TEST_F(CompareView, PreexistingConflictMarkersWarnBeforeTheTextsShow) {
  show(QStringLiteral("a\n"), QStringLiteral("b\n"));
  HeldAlert alerts;
  // The presenter is shared by the process and `alerts` is a local, so the previous one is kept
  // and put back at the end.
  platform::ui::AlertPresenter* const previous = platform::ui::AlertPresenter::installed();
  platform::ui::AlertPresenter::setCurrent(&alerts);
  MarkedTexts texts;
  texts.left =
      std::make_shared<const AttributedString>(makeContextAttributedString(QStringLiteral("<<<<<<< x\n")));
  texts.right = texts.left;
  view->load(texts, QStringLiteral("/repo/sub/file.txt"));
  ASSERT_TRUE(alerts.shown);
  EXPECT_EQ(alerts.shown->style, platform::ui::Alert::Style::warning);
  // The warning names the last part of the path: "/repo/sub/file.txt" becomes "file.txt".
  EXPECT_TRUE(alerts.shown->informativeText.startsWith(QStringLiteral("file.txt already contained")));
  EXPECT_EQ(alerts.sheetWindow, view->window()) << "a sheet on the view's window";
  EXPECT_EQ(text(view->pane(MergePane::left)).string(), QStringLiteral("a\n"))
      << "the load waits for the warning";
  // The answer lets the held load go on, and the new text is in place when the call returns.
  alerts.pending(0);
  EXPECT_EQ(text(view->pane(MergePane::left)).string(), QStringLiteral("<<<<<<< x\n"));

  // Hidden, and loaded without a path below: the warning then uses a placeholder for the name and
  // gets no window to attach to.
  view->hide();
  alerts.shown.reset();
  view->load(texts);
  ASSERT_TRUE(alerts.shown);
  EXPECT_TRUE(alerts.shown->informativeText.startsWith(QStringLiteral("<filename> already")));
  EXPECT_EQ(alerts.sheetWindow, nullptr) << "without a window: modal for the application";
  platform::ui::AlertPresenter::setCurrent(previous);
}

TEST_F(CompareView, ChangedWordsAreMarkedInsideModifiedSegments) {
  show(QStringLiteral("keep\nthe red fox\nkeep\n"), QStringLiteral("keep\nthe blue fox\nkeep\nnew line\n"));
  // Joins the marked runs with a bar after each, so the result shows their number and order as
  // well as their words. "red|" means one run, and that the words both lines share carry no mark.
  const auto marked = [&](MergeToolTextViewController* pane) {
    QString words;
    const AttributedString& t = text(pane);
    t.enumerateAttribute(keel2HighlightKey(), TextRange{0, t.length()},
                         [&](const platform::AttributeValue& value, TextRange run, bool&) {
                           // Stretches without the highlight are reported too, with a value that
                           // holds no segment type.
                           if (!value.as<SegmentType>()) return;
                           EXPECT_EQ(*value.as<SegmentType>(), SegmentType::modification);
                           words += t.string().mid(run.location, run.length) + QLatin1Char('|');
                         });
    return words;
  };
  // The words are compared off the main thread; the marks may already be there.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !marked(view->pane(MergePane::right)).isEmpty(); }, 5000));
  EXPECT_EQ(marked(view->pane(MergePane::left)), QStringLiteral("red|"));
  EXPECT_EQ(marked(view->pane(MergePane::right)), QStringLiteral("blue|"))
      << "the inserted line gets no word marks";
}

TEST_F(CompareView, AReplacedManagerWritesNothing) {
  show(QStringLiteral("the red fox\n"), QStringLiteral("the blue fox\n"));
  MergeToolTextView* left = view->pane(MergePane::left)->textView();
  // Replaces the pane's text together with its attributes, so a mark found at the end must have
  // been written after this point.
  left->textStorage()->setAttributedString(
      *compareTexts(QStringLiteral("a b\n"), QStringLiteral("a c\n"), false, true, true)->left);
  auto manager = std::make_unique<StaticMiniDiffManager>(
      SideArray<MergeToolTextView*>{{left, view->pane(MergePane::right)->textView()}}, false);
  manager->update();
  // Destroyed directly after update(), when its comparison may still be running. The result has to
  // be dropped and not written into a pane that shows something else by then.
  manager.reset();
  const auto marked = [](MergeToolTextView* pane) {
    const AttributedString& t = pane->textStorage()->attributedString();
    bool any = false;
    t.enumerateAttribute(keel2HighlightKey(), TextRange{0, t.length()},
                         [&](const platform::AttributeValue& value, TextRange, bool&) {
                           any = any || value.as<SegmentType>();
                         });
    return any;
  };
  // A live manager over panes of its own: once its marks are written and
  // the pool is idle, the replaced one's would have been written too.
  MergeToolTextView otherLeft, otherRight;
  const auto texts = compareTexts(QStringLiteral("a b\n"), QStringLiteral("a c\n"), false, true, true);
  otherLeft.textStorage()->setAttributedString(*texts->left);
  otherRight.textStorage()->setAttributedString(*texts->right);
  // That something does not happen can't be waited for, so this manager does similar work to the
  // end and gives the test a moment at which to look.
  StaticMiniDiffManager live({{&otherLeft, &otherRight}}, false);
  live.update();
  ASSERT_TRUE(test::pumpMainUntil([&] { return marked(&otherLeft); }));
  ASSERT_TRUE(test::pumpMainUntilPoolIdle());
  EXPECT_FALSE(marked(left));
}

TEST_F(CompareView, SingleTextTabHasNoDriverAndChangesFilesAtOnce) {
  show(QStringLiteral("a\nb\n"), QStringLiteral("a\nc\n"));
  FileMover mover;
  view->setDelegate(&mover);
  OneTwoWayTabViewController* tabs = view->oneTwoWayTabViewController();
  // Loaded twice on purpose: the check below finds the second text alone.
  view->loadSingleText(makeContextAttributedString(QStringLiteral("first\n")));
  view->loadSingleText(makeContextAttributedString(QStringLiteral("only\n")));
  EXPECT_EQ(tabs->selectedTab(), OneTwoWayTabViewController::oneWay);
  EXPECT_EQ(text(tabs->oneWayTextViewController()).string(), QStringLiteral("only\n"))
      << "replaced, not appended";
  EXPECT_TRUE(view->headerViewController()->swapStack()->isHidden());
  // One text has no counterpart to scroll along with it, so the view reports no driver.
  EXPECT_EQ(view->scrollDriver().driver, nullptr);

  // A single text has no changes to step through. A plain step therefore goes straight to the
  // neighbouring file, while one with Option, which asks to stay in the file, does nothing.
  view->nextChange(true);
  view->previousChange();
  QApplication::processEvents();
  EXPECT_EQ(mover.next, 0) << "with Option: nothing";
  EXPECT_EQ(mover.previous, 1);

  view->showBinary();
  EXPECT_EQ(tabs->selectedTab(), OneTwoWayTabViewController::binary);
  view->load(*compareTexts(QStringLiteral("a\n"), QStringLiteral("b\n"), false, true, true));
  EXPECT_EQ(tabs->selectedTab(), OneTwoWayTabViewController::multiWay) << "two texts bring the panes back";
  EXPECT_FALSE(view->headerViewController()->swapStack()->isHidden());
  EXPECT_NE(view->scrollDriver().driver, nullptr);
  view->setDelegate(nullptr);
}

TEST_F(CompareView, PaneGeometryFollowsTheDivider) {
  show(QStringLiteral("a\nb\n"), QStringLiteral("a\nc\n"));
  MergeToolSplitView* split = view->mergeSplitViewController()->splitView();
  // Puts the divider left of the middle, so the strip's middle can be told from the view's, which
  // is at 450 of 900.
  split->setSizes({320, 580});
  QApplication::processEvents();
  const QRect left = view->paneHorizontalExtent(Side::left);
  const QRect right = view->paneHorizontalExtent(Side::right);
  EXPECT_LT(left.right(), right.left());
  const double boundary = view->paneBoundaryX();
  EXPECT_GT(boundary, left.right());
  EXPECT_LT(boundary, right.left()) << "the strip's middle, not the view's";
  EXPECT_LT(boundary, view->width() / 2.0);

  view->mergeSplitViewController()->setThreePanes(true);
  QApplication::processEvents();
  EXPECT_DOUBLE_EQ(view->paneBoundaryX(), view->width() / 2.0) << "a merge has no single boundary";
  // Back to two panes, so that the next check is about the single text and not about the three
  // panes.
  view->mergeSplitViewController()->setThreePanes(false);

  view->loadSingleText(makeContextAttributedString(QStringLiteral("x\n")));
  EXPECT_DOUBLE_EQ(view->paneBoundaryX(), view->width() / 2.0);
}

TEST_F(CompareView, AClickOnABandSelectsItsSegmentEverywhere) {
  const auto [left, right] = twoFiles();
  show(left, right);
  MergeToolDividerPathsView* strip = view->mergeSplitViewController()->divider(Side::left);
  // The paths are brought up to date on request, so this has to come before they are read.
  strip->updatePathsIfNeeded();
  ASSERT_FALSE(strip->paths().empty());
  const auto& band = strip->paths().front();
  // The middle of a band's bounding box need not lie inside a slanted or curved band, which is why
  // the next line checks it.
  const QPointF inside(strip->width() / 2.0, band.path.boundingRect().center().y());
  ASSERT_TRUE(band.path.contains(inside));
  // The load has selected the first change already. Moving on gives the click something to change,
  // and the next assertion makes sure of it.
  view->nextChange();
  ASSERT_NE(selected(), band.index);
  EXPECT_FALSE(strip->clickAt(inside, 2)) << "a double click changes nothing";
  EXPECT_TRUE(strip->clickAt(inside, 1));
  EXPECT_EQ(selected(), band.index);
  EXPECT_EQ(view->pane(MergePane::left)->textView()->selectedEntryIndex(), band.index);
  EXPECT_FALSE(strip->clickAt(QPointF(strip->width() / 2.0, -50), 1)) << "outside every band";
}

TEST_F(CompareView, AWheelOverEitherPaneScrollsBoth) {
  const auto [left, right] = twoFiles();
  show(left, right);
  for (MergeToolTextViewController* pane : {view->pane(MergePane::left), view->pane(MergePane::right)}) {
    SCOPED_TRACE(pane == view->pane(MergePane::left) ? "left" : "right");
    // Both start from the top again, or the second round would find the positions the first one
    // left and pass without scrolling.
    view->pane(MergePane::left)->textView()->setScrollY(0);
    view->pane(MergePane::right)->textView()->setScrollY(0);
    QWidget* viewport = pane->textView()->viewport();
    const QPointF at(viewport->width() / 2.0, viewport->height() / 2.0);
    // Qt counts 120 for one notch of a wheel, so -240 is two notches downwards. The pixel delta is
    // left empty, as with an ordinary mouse.
    QWheelEvent wheel(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, -240), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(viewport, &wheel);
    QApplication::processEvents();
    EXPECT_GT(view->pane(MergePane::left)->textView()->scrollY(), 0);
    EXPECT_GT(view->pane(MergePane::right)->textView()->scrollY(), 0);
    EXPECT_EQ(view->pane(MergePane::left)->scrollAnchor().segmentIndex,
              view->pane(MergePane::right)->scrollAnchor().segmentIndex);
  }
}

TEST_F(CompareView, ArrowKeysStepThroughChangesOfAComparison) {
  const auto [left, right] = twoFiles();
  show(left, right);
  FileMover comparison;
  view->setDelegate(&comparison);
  const std::vector<std::int64_t> all = changes(view->pane(MergePane::right));
  MergeToolTextView* pane = view->pane(MergePane::right)->textView();
  struct Case {
    std::string name;
    int key;
    Qt::KeyboardModifiers modifiers;
    std::int64_t expected;
  };
  // Each case begins where the one before it ended, so their order matters: from the first change
  // to the second, back to the first, round to the last, and then no move.
  const std::vector<Case> cases = {
      {"Down: next change", Qt::Key_Down, Qt::NoModifier, all[1]},
      {"Up: previous change", Qt::Key_Up, Qt::NoModifier, all[0]},
      {"Alt-Up on the first change wraps, also where files change at the ends", Qt::Key_Up, Qt::AltModifier,
       all.back()},
      {"Ctrl-Down: a conflict step, nothing in a comparison", Qt::Key_Down, Qt::ControlModifier, all.back()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QTest::keyClick(pane, Qt::Key(c.key), c.modifiers);
    EXPECT_EQ(selected(), c.expected);
  }
  // File changes are run by the event loop, so a count of 0 means something only after it has been
  // pumped.
  QApplication::processEvents();
  EXPECT_EQ(comparison.previous, 0);

  view->setDelegate(nullptr);
  // The selection has to stay on the last change: with no delegate the key makes no step.
  QTest::keyClick(pane, Qt::Key_Down);
  EXPECT_EQ(selected(), all.back()) << "without a host the arrows are the text view's own";
}

TEST_F(CompareView, PanesFollowAgainAfterAResize) {
  const auto [left, right] = twoFiles();
  show(left, right);
  MergeToolTextViewController* driver = view->scrollDriver().driver;
  driver->textView()->setScrollY(1500);
  QApplication::processEvents();
  view->resize(900, 260);
  QApplication::processEvents();
  // A second pass picks up work that the first one may have left posted.
  QApplication::processEvents();
  // Asks the view for its driver again instead of using the pointer from before the resize, so the
  // check holds whichever pane drives now.
  const std::int64_t segment = view->scrollDriver().driver->scrollAnchor().segmentIndex;
  for (MergeToolTextViewController* follower : view->scrollDriver().followers) {
    EXPECT_EQ(follower->scrollAnchor().segmentIndex, segment);
  }
}

TEST_F(CompareView, TheRightPaneAloneMapsItsChangesBesideTheScrollBar) {
  const auto [left, right] = twoFiles();
  show(left, right);
  MergeToolScroller* map = view->pane(MergePane::right)->scroller();
  EXPECT_TRUE(map->drawsExtents());
  EXPECT_FALSE(view->pane(MergePane::left)->scroller()->drawsExtents());
  // Painted once first, so that the extents read below belong to the loaded text.
  map->grab();
  // Every changed stretch of the right text, the insertion among them.
  ASSERT_FALSE(map->extents().empty());
  EXPECT_TRUE(std::any_of(map->extents().begin(), map->extents().end(),
                          [](const auto& extent) { return extent.type == SegmentType::insertion; }));
  const QImage image = map->grab().toImage();
  // The last mark, well below the knob at the top.
  const MergeToolScroller::EntryExtents& first = map->extents().back();
  const QRect slot = map->slotRect();
  // minY is a share of the slot's height. In a slot 400 high that starts at 10, 0.75 gives 10 +
  // 300 = 310. Rounding up keeps the probed pixel inside the mark and not on the row above it.
  const int y = slot.top() + int(std::ceil(first.minY * slot.height()));
  EXPECT_TRUE(near(image.pixelColor(slot.center().x(), y),
                   view->pane(MergePane::right)->textView()->style().shadesOf(first.type).strongColor));
}

TEST_F(CompareView, ACarriageReturnOnOneSideLabelsTheLineEndingsOfBothSides) {
  struct Case {
    const char* name;
    QString left;
    QString right;
    bool labels;
  };
  // The first two cases mirror each other, so the side that has the carriage returns makes no
  // difference. In the third the texts differ in a word, which must not bring labels although the
  // setting is on.
  const std::vector<Case> cases = {
      {"CR LF against LF", QStringLiteral("one\r\ntwo\r\nthree\r\n"), QStringLiteral("one\ntwo\nthree\n"),
       true},
      {"LF against CR LF", QStringLiteral("one\ntwo\nthree\n"), QStringLiteral("one\r\ntwo\r\nthree\r\n"),
       true},
      {"LF against LF", QStringLiteral("one\ntwo\nthree\n"), QStringLiteral("one\ntwo\nfour\n"), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    show(c.left, c.right);
    // Set on both panes before either is asked, because one side's labels depend on the other
    // side's text as well.
    for (const Side side : kSides)
      view->pane(mergePane(side))->textView()->setDrawsNewlinesIfCarriageReturnDetected(true);
    for (const Side side : kSides) {
      MergeToolTextView* pane = view->pane(mergePane(side))->textView();
      EXPECT_EQ(pane->layoutManager().drawsNewlines(*pane), c.labels) << int(side);
    }
  }
}

// Runs once for each appearance; true is dark.
class CompareViewDrawing : public CompareView, public ::testing::WithParamInterface<bool> {};

TEST_P(CompareViewDrawing, BandAndLinkWhereTheSegmentsAre) {
  const bool dark = GetParam();
  const auto [left, right] = twoFiles();
  show(left, right, dark);
  MergeToolDividerPathsView* strip = view->mergeSplitViewController()->divider(Side::left);
  // First at the top, then at the insertion, whose left side is a placeholder.
  for (const QString& where : {QStringLiteral("top"), QStringLiteral("insertion")}) {
    SCOPED_TRACE(where.toStdString());
    if (where == QStringLiteral("insertion")) {
      // Ends because the right text has an insertion. Steps wrap at the last change, so without
      // one this would go round forever.
      while (segmentTypeOfSegmentIndex(text(view->pane(MergePane::right)), selected()) !=
             SegmentType::insertion) {
        view->nextChange();
      }
    }
    QApplication::processEvents();
    // Renders the whole view, so strip and pane are probed in one picture with the view's
    // coordinates.
    const QImage image = view->grab().toImage();
    strip->updatePathsIfNeeded();
    ASSERT_FALSE(strip->paths().empty());
    int probed = 0;
    for (const MergeToolDividerPathsView::IndexAndPath& band : strip->paths()) {
      SCOPED_TRACE(band.index);
      // Both the link and the band in the pane are compared with this one colour, so a mismatch on
      // either side fails.
      const QColor fill = view->style().shadesOf(band.type).faintFillColor;
      // The middle of the link on the strip, and the segment's middle in the right pane.
      // The band's span down the strip's middle column, inside the strip.
      const double x = strip->width() / 2.0;
      int spanTop = -1;
      int spanBottom = -1;
      // Scans the rows of the strip and keeps the first and last that the band covers. Parts above
      // or below the strip are not counted, and a band wholly outside it leaves both at -1.
      for (int y = 0; y < strip->height(); ++y) {
        if (!band.path.contains(QPointF(x, y))) continue;
        if (spanTop < 0) spanTop = y;
        spanBottom = y;
      }
      // Thin bands are passed over, as their middle lies too close to the edges. Rows 10 to 15
      // differ by 5 and are skipped; rows 10 to 16 differ by 6 and are probed.
      if (spanTop < 0 || spanBottom - spanTop < 6) continue;
      const QPointF middle(x, (spanTop + spanBottom) / 2.0);
      EXPECT_TRUE(near(image.pixelColor(strip->mapTo(view.get(), middle.toPoint())), fill))
          << "the link is drawn in the band's colour";
      const std::optional<QRectF> rect = view->pane(MergePane::right)->rect(band.index);
      ASSERT_TRUE(rect);
      MergeToolTextView* pane = view->pane(MergePane::right)->textView();
      // From the text's coordinates to the viewport's: a segment from 1040 to 1060 has its centre
      // at 1050, and with an offset of 900 that is row 150. The background probe below then takes
      // row 150 - 10 - 4 = 136, four pixels above the segment's top.
      const int y = int(rect->center().y() - pane->contentOffset().y());
      // Four pixels from the right edge, away from where the short lines have their glyphs, so the
      // fill is what gets probed.
      const QPoint onPane = pane->viewport()->mapTo(view.get(), QPoint(pane->viewport()->width() - 4, y));
      EXPECT_TRUE(near(image.pixelColor(onPane), fill)) << "the band behind the segment in the right pane";
      // Just above the band's top on the right edge of the strip is background.
      const QPoint above =
          strip->mapTo(view.get(), QPoint(strip->width() - 3, int(y - rect->height() / 2 - 4)));
      EXPECT_TRUE(near(image.pixelColor(above), view->style().textBackground))
          << "nothing drawn off the band";
      ++probed;
    }
    // Without this the test would pass if all bands had been skipped.
    EXPECT_GE(probed, 1);
    // Saves the picture for looking at when the variable names a folder; the checks do not depend
    // on it.
    if (const char* folder = std::getenv("VANTRY_GRAB_DIR")) {
      image.save(QStringLiteral("%1/compare-%2-%3.png")
                     .arg(QString::fromLocal8Bit(folder),
                          dark ? QStringLiteral("dark") : QStringLiteral("light"), where));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(LightAndDark, CompareViewDrawing, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& param) {
                           // Becomes the last part of the test's name, so a failure tells which
                           // appearance it came from.
                           return param.param ? "dark" : "light";
                         });

namespace {

// A document that names a file for each side, left first. The tests use it to see whether a pane
// finds its own name by way of the window controller.
class TwoFilesDocument : public platform::ui::Document, public ABFilenameProvider {
 public:
  std::array<std::optional<QString>, 2> filenames() const override {
    return {QStringLiteral("left.py"), QStringLiteral("right.cpp")};
  }
};

}  // namespace

// Each pane is coloured as its own file, and a load asks for colours
// without waiting for an edit.
TEST_F(CompareView, PanesAreColouredByTheirSidesFilesFromTheLoadOn) {
  TwoFilesDocument document;
  auto owned = std::make_unique<Keel2ViewController>();
  // Kept because ownership moves on: the window controller takes the view, and the document takes
  // the controller.
  Keel2ViewController* compare = owned.get();
  document.addWindowController(std::make_unique<platform::ui::WindowController>(std::move(owned)));
  EXPECT_EQ(compare->pane(MergePane::left)->highlightFilename(), QStringLiteral("left.py"));
  EXPECT_EQ(compare->pane(MergePane::right)->highlightFilename(), QStringLiteral("right.cpp"));

  int applied = 0;
  // Counts the replies that bring at least one run, so an empty reply does not pass for colouring.
  compare->pane(MergePane::left)
      ->setSyntaxStyler({[&](platform::ui::TextStorage&, const HighlightReply& reply, qsizetype) {
                           applied += reply.runCount() == 0 ? 0 : 1;
                         },
                         {}});
  // Made before the load, so that colours applied early are not missed.
  QSignalSpy spy(compare->pane(MergePane::left), &MergeToolTextViewController::tokensApplied);
  const std::optional<DiffToolAttributedStrings> texts =
      compareTexts(QStringLiteral("def f():\n    return 1\n"), QStringLiteral("int f() { return 2; }\n"),
                   false, true, true);
  ASSERT_TRUE(texts);
  compare->load(*texts);
  // Waits up to 30 seconds, as the colours may arrive long after load() has returned. No edit is
  // made in the meantime, so the load itself must have asked for them.
  ASSERT_TRUE(spy.wait(30000));
  EXPECT_EQ(applied, 1);
}

// A view handed its window controller names the panes' files through it,
// also where the window it is shown in has no controller.
TEST_F(CompareView, PanesNameTheirFilesThroughTheWindowControllerTheyWereHanded) {
  TwoFilesDocument document;
  auto made = std::make_unique<platform::ui::WindowController>(std::make_unique<QWidget>());
  platform::ui::WindowController* controller = made.get();
  document.addWindowController(std::move(made));
  Keel2ViewController compare;
  // Without a controller there is no document to ask, so the pane has no name.
  EXPECT_EQ(compare.pane(MergePane::left)->highlightFilename(), std::nullopt);
  compare.setWindowController(controller);
  EXPECT_EQ(compare.pane(MergePane::left)->highlightFilename(), QStringLiteral("left.py"));
  EXPECT_EQ(compare.pane(MergePane::right)->highlightFilename(), QStringLiteral("right.cpp"));
  // The pane for a single text goes by the right side's name.
  EXPECT_EQ(compare.oneTwoWayTabViewController()->oneWayTextViewController()->highlightFilename(),
            QStringLiteral("right.cpp"));
}

// Text without a theme colour follows the view's darkness, also when the
// application's appearance is another.
TEST_F(CompareView, SwitchingDarknessAfterALoadRecoloursTheText) {
  const auto [left, right] = twoFiles();
  show(left, right, false);
  // Reads the colour of the first character afresh on every call, since a change of appearance
  // replaces it.
  const auto foreground = [&] {
    return text(view->pane(MergePane::left))
        .attribute(platform::ui::foregroundColorAttribute(), 0)
        .as<QColor>();
  };
  view->setAppearance(true);
  ASSERT_TRUE(foreground());
  // Lightness runs from 0 to 255, so 128 parts light text from dark.
  EXPECT_GT(foreground()->lightness(), 128) << "light text on the dark background";
  view->setAppearance(false);
  EXPECT_LT(foreground()->lightness(), 128);

  // A second window in the other appearance leaves this one's alone: text
  // styled again later keeps this view's darkness.
  view->setAppearance(true);
  Keel2ViewController other;
  other.setAppearance(false);
  // Styles the text once more after the other view has been set to light. A darkness shared
  // between views would show here as dark text.
  view->pane(MergePane::left)->updateAttributes(true, std::nullopt);
  ASSERT_TRUE(foreground());
  EXPECT_GT(foreground()->lightness(), 128) << "still light text on this view's dark background";
}

// A strip dragged near the middle lands where both panes are equally wide.
TEST_F(CompareView, ADraggedStripSnapsToEqualPanes) {
  const auto [left, right] = twoFiles();
  show(left, right);
  MergeToolSplitView* split = view->mergeSplitViewController()->splitView();
  MergeToolDividerPathsView* strip = view->mergeSplitViewController()->divider(Side::left);
  // What the strip leaves is halved and rounded up: 860 gives 430 for the left pane, and 861 gives
  // 431.
  const int equal = (split->width() - MergeToolDividerPathsView::kStripWidth + 1) / 2;
  ASSERT_EQ(split->widget(0)->width(), equal) << "two panes open equally wide";
  // `x` in the split view's coordinates; the strip is held 5 pixels in.
  const auto send = [&](QEvent::Type type, int x, Qt::MouseButtons buttons) {
    // The strip moves during the drag, so its position is read again for each event; a point
    // worked out from the old position would be off by the distance already moved.
    const QPointF local(x - strip->x(), strip->height() / 2.0);
    QMouseEvent event(type, local, strip->mapToGlobal(local), Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(strip, &event);
  };
  // The left pane is `equal` wide and the strip begins where it ends, so this presses 5 pixels
  // inside the strip.
  send(QEvent::MouseButtonPress, equal + 5, Qt::LeftButton);
  send(QEvent::MouseMove, equal + 5 - 100, Qt::LeftButton);
  EXPECT_EQ(split->widget(0)->width(), equal - 100) << "far from the middle it follows the mouse";
  // Following the mouse would make the left pane 12 pixels wider than `equal`. That is near enough
  // to the middle for the strip to snap to it.
  send(QEvent::MouseMove, equal + 5 + 12, Qt::LeftButton);
  send(QEvent::MouseButtonRelease, equal + 5 + 12, Qt::NoButton);
  EXPECT_EQ(split->widget(0)->width(), equal);
}

// Narrower panes wrap their lines: the bands are measured again.
TEST_F(CompareView, BandsFollowPanesThatChangeWidth) {
  const auto [left, right] = twoFiles();
  show(left, right);
  MergeToolDividerPathsView* strip = view->mergeSplitViewController()->divider(Side::left);
  // Painting the view brings the layout up to date before the bands are measured. -1 stands for no
  // band at all, which the assertions on both results rule out.
  const auto lastBandTop = [&] {
    view->grab();
    strip->updatePathsIfNeeded();
    return strip->paths().empty() ? -1.0 : strip->paths().back().path.boundingRect().top();
  };
  // With wrapping on, the width of a pane decides how many rows a line takes and so how far down
  // the later segments lie.
  for (MergeToolTextViewController* pane : {view->pane(MergePane::left), view->pane(MergePane::right)})
    pane->textView()->setWrapsLines(true);
  const double wide = lastBandTop();
  ASSERT_GE(wide, 0);
  view->resize(660, 500);
  QApplication::processEvents();
  const double narrow = lastBandTop();
  ASSERT_GE(narrow, 0);
  // The last band has the most text above it, so the extra rows of the wrapped lines add up there.
  EXPECT_NE(narrow, wide);
}
