/*
 * Drives a merge view through its public calls, its router commands and real key and mouse events,
 * and checks what the editable middle pane then holds. Most tests load the ten segments of
 * everyKind(), select one by index, act on it, and compare the text and marks of that segment's
 * run. A run ends in a line feed, and an empty segment is held as a lone line feed, the
 * placeholder. A conflict counts as touched once it is chosen or edited. Undo history sits on the
 * middle text view and is empty after a load, so a reloaded case counts its steps from zero.
 */
#include "MergeFixture.h"

#include "Keel2Kit/compare/Keel2ViewControllerDelegate.h"
#include "Keel2Kit/compare/MergeSplitViewController.h"
#include "Keel2Kit/compare/MergeToolDividerPathsView.h"
#include "Keel2Kit/compare/MergeToolSplitView.h"
#include "Keel2Kit/compare/OneTwoWayTabViewController.h"
#include "platform/UserDefaults.h"
#include "platform/ui/commands/CommandRouter.h"
#include "platform/ui/text/TextFindBar.h"

#include <QLineEdit>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QUndoStack>

#include <gtest/gtest.h>

using namespace vantry;
using platform::TextRange;
using test::MergeSegment;

namespace {

// Literals are decoded as UTF-8 because some hold emoji and combining marks. Lengths taken from
// the result are UTF-16 units, so "😀" has size 2.
QString s(const char* text) { return QString::fromUtf8(text); }

// Every kind of segment, with placeholders on either side and on both.
std::vector<MergeSegment> everyKind() {
  // Each row gives the kind, then the left, middle and right text. Tests name segments by position
  // here, so inserting or reordering rows breaks their indexes: 1 and 8 are the conflicts, 3 the
  // insertion, 5 the removal, 7 the modification. With placeholders as one line feed, the middle
  // text starts run 1 at 2, run 2 at 3, run 3 at 5, run 7 at 14 and run 8 at 18. Segments 7 and 8
  // touch with no context between them.
  return {
      {SegmentType::context, s("a\n"), s("a\n"), s("a\n")},
      {SegmentType::conflict, s("l1\nl2\n"), s(""), s("r\n")},
      {SegmentType::context, s("b\n"), s("b\n"), s("b\n")},
      {SegmentType::insertion, s(""), s("ins\n"), s("ins\n")},
      {SegmentType::context, s("c\n"), s("c\n"), s("c\n")},
      {SegmentType::removal, s("gone\n"), s(""), s("")},
      {SegmentType::context, s("d\n"), s("d\n"), s("d\n")},
      {SegmentType::modification, s("old\n"), s("new\n"), s("new\n")},
      {SegmentType::conflict, s(""), s(""), s("")},
      {SegmentType::context, s("e\n"), s("e\n"), s("e\n")},
  };
}

// Gives these tests a suite of their own; the view and the helpers that load and inspect it are
// inherited.
class MergeEdit : public test::MergeViewTest {};

TEST_F(MergeEdit, ShowingAMergeIsRemembered) {
  platform::UserDefaults& defaults = platform::UserDefaults::standard();
  // The defaults object is shared, so a value left by an earlier test would let the check below
  // succeed without the view having reported anything.
  defaults.remove(Keel2ViewControllerDelegate::kHasOpenedMergeToolKey);
  Keel2ViewControllerDelegate host;
  view = std::make_unique<Keel2ViewController>();
  // The delegate is set before the load because showing the merge is the event being recorded.
  view->setDelegate(&host);
  load(everyKind());
  EXPECT_TRUE(defaults.boolValue(Keel2ViewControllerDelegate::kHasOpenedMergeToolKey));
  // The host is a local and dies at the end of this test, while the view belongs to the fixture
  // and lives longer, so the link has to be cut first.
  view->setDelegate(nullptr);
}

TEST_F(MergeEdit, AMergeShowsThreePanesWithTheMiddleEditableAtItsFirstConflict) {
  load(everyKind());
  ASSERT_NE(view->pane(MergePane::middle), nullptr);
  MergeSplitViewController* split = view->mergeSplitViewController();
  // Asserted rather than expected because the right strip is dereferenced from here on; a
  // comparison has none.
  ASSERT_NE(split->divider(Side::right), nullptr);
  EXPECT_TRUE(middle()->isEditable());
  EXPECT_FALSE(view->pane(MergePane::left)->textView()->isEditable());
  EXPECT_FALSE(view->pane(MergePane::right)->textView()->isEditable());
  // Index 1 is the first conflict in everyKind(). The load itself selects it, in the three panes
  // and on the strips alike, with no call to select.
  EXPECT_EQ(middle()->selectedEntryIndex(), 1);
  EXPECT_EQ(view->pane(MergePane::left)->textView()->selectedEntryIndex(), 1);
  EXPECT_EQ(view->pane(MergePane::right)->textView()->selectedEntryIndex(), 1);
  EXPECT_EQ(split->divider(Side::right)->selectedEntryIndex(), 1);
  // The merged text is styled as the sides are: its lines leave room for
  // the numbers and stand level with theirs.
  const auto paragraph = [](MergeToolTextView* pane) {
    // Reads the style at character 0, which lies in the opening context line, so no placeholder is
    // involved.
    return pane->textStorage()->attributedString().attribute(platform::AttributeKey::paragraphStyle(), 0);
  };
  ASSERT_FALSE(paragraph(view->pane(MergePane::left)->textView()).isNull());
  EXPECT_FALSE(paragraph(middle()).isNull());
  // Left, strip, middle, strip, right, in that order on screen.
  const auto x = [](QWidget* widget) { return widget->mapToGlobal(QPoint(0, 0)).x(); };
  EXPECT_LT(x(view->pane(MergePane::left)->textView()), x(split->divider(Side::left)));
  EXPECT_LT(x(split->divider(Side::left)), x(middle()));
  EXPECT_LT(x(middle()), x(split->divider(Side::right)));
  EXPECT_LT(x(split->divider(Side::right)), x(view->pane(MergePane::right)->textView()));

  // Either strip links the middle with its side, and a click on a link
  // selects that segment everywhere.
  for (MergeToolDividerPathsView* strip : {split->divider(Side::left), split->divider(Side::right)}) {
    // The links are brought up to date before they are read, since the loop looks at them without
    // waiting for a paint.
    strip->updatePathsIfNeeded();
    ASSERT_FALSE(strip->paths().empty());
    const MergeToolDividerPathsView::IndexAndPath& last = strip->paths().back();
    // If the last link already belonged to the selected segment, the checks after the click would
    // hold even when the click did nothing.
    ASSERT_NE(last.index, middle()->selectedEntryIndex());
    ASSERT_TRUE(strip->clickAt(last.path.boundingRect().center(), 1));
    EXPECT_EQ(middle()->selectedEntryIndex(), last.index);
    EXPECT_EQ(view->pane(MergePane::left)->textView()->selectedEntryIndex(), last.index);
    EXPECT_EQ(split->divider(Side::left)->selectedEntryIndex(), last.index);
    EXPECT_EQ(split->divider(Side::right)->selectedEntryIndex(), last.index);
    // Back to the first conflict, so that the second strip starts from the same selection and its
    // precondition holds again.
    select(1);
  }

  // A press and drag on a strip of a merge moves no divider.
  const QList<int> sizes = split->splitView()->sizes();
  QWidget* strip = split->divider(Side::left);
  const QPoint start(strip->width() / 2, 5);
  QTest::mousePress(strip, Qt::LeftButton, {}, start);
  QTest::mouseMove(strip, start + QPoint(60, 0));
  QTest::mouseRelease(strip, Qt::LeftButton, {}, start + QPoint(60, 0));
  EXPECT_EQ(split->splitView()->sizes(), sizes);

  // A comparison loaded into the same view drops the middle pane again.
  DiffToolAttributedStrings pair;
  // Both sides share one string, so the comparison has a single context line and no change to
  // choose.
  pair.left = std::make_shared<const platform::AttributedString>(makeContextAttributedString(s("x\n")));
  pair.right = pair.left;
  load(pair);
  EXPECT_EQ(view->pane(MergePane::middle), nullptr);
  // The split controller fetched before this load is still the one in use; only its middle pane
  // and right strip have gone.
  EXPECT_EQ(split->divider(Side::right), nullptr);
  // Dragging depends on the mode: the same left strip that ignored the drag in the merge accepts
  // one in a comparison.
  EXPECT_TRUE(split->divider(Side::left)->isDragEnabled());
  for (auto action :
       {Keel2ViewController::ChooseAction::left, Keel2ViewController::ChooseAction::bothRightFirst}) {
    EXPECT_FALSE(view->validateChooseAction(action));
  }
  // Taking a whole side does not depend on a selected change, so it stays enabled where the single
  // choices are refused.
  EXPECT_TRUE(view->validateChooseAction(Keel2ViewController::ChooseAction::allFromLeft));
  view->chooseLeft();
  view->chooseAllFromRight();
  EXPECT_EQ(view->pane(MergePane::left)->textView()->textStorage()->attributedString().string(), s("x\n"));
}

// Each pane's controller is a child of its view and goes with it: the
// middle pane's when a comparison drops it, every one with the compare view.
TEST_F(MergeEdit, PaneControllersGoWithTheirViews) {
  load(everyKind());
  // QPointer turns null when its object is destroyed, which lets the test observe deletion without
  // owning or touching the controllers.
  std::vector<QPointer<QObject>> controllers{view->mergeSplitViewController(),
                                             view->oneTwoWayTabViewController()->oneWayTextViewController()};
  for (const MergePane pane : kMergePanes) {
    MergeToolTextViewController* controller = view->pane(pane);
    // The text view is the QObject parent, so deleting the view deletes its controller. Code that
    // keeps a controller pointer must not outlive the view.
    EXPECT_EQ(controller->parent(), controller->textView());
    controllers.emplace_back(controller);
  }
  EXPECT_EQ(view->mergeSplitViewController()->parent(), view->mergeSplitViewController()->splitView());
  const QPointer<QObject> middlePane = view->pane(MergePane::middle);
  const QPointer<QWidget> middleView = middle();

  DiffToolAttributedStrings pair;
  pair.left = std::make_shared<const platform::AttributedString>(makeContextAttributedString(s("x\n")));
  pair.right = pair.left;
  load(pair);
  // Both are expected to be gone by the time load returns, not at some later turn of the event
  // loop.
  EXPECT_FALSE(middlePane);
  EXPECT_FALSE(middleView);
  EXPECT_EQ(view->mergeSplitViewController()->splitView()->count(), 2);

  // Destroys the compare view. The middle controller in the list is null already, so the loop
  // below really tests the others.
  view.reset();
  for (const QPointer<QObject>& controller : controllers) EXPECT_FALSE(controller);
}

TEST_F(MergeEdit, ChoosingTakesTheSideTextAndUndoRestoresTextAndMarks) {
  using Action = Keel2ViewController::ChooseAction;
  struct Case {
    const char* name;
    std::int64_t segment;
    Action action;
    QString expected;  // the middle segment's run afterwards
    // Whether the run is marked as an empty segment afterwards. The text alone can't tell, as a
    // lone line feed could also be a real blank line.
    bool placeholder;
    // Only conflicts are tracked as touched, so a choice in an insertion, removal or modification
    // leaves this false.
    bool touched;
  };
  // A placeholder's line feed is not content when sides are joined: both sides of segment 3 give
  // "ins\n", not "\nins\n". If both sides are placeholders, as in segment 8, the result is one
  // placeholder, yet the conflict still counts as touched.
  const std::vector<Case> cases = {
      {"left of a conflict", 1, Action::left, s("l1\nl2\n"), false, true},
      {"right of a conflict", 1, Action::right, s("r\n"), false, true},
      {"both, left first", 1, Action::bothLeftFirst, s("l1\nl2\nr\n"), false, true},
      {"both, right first", 1, Action::bothRightFirst, s("r\nl1\nl2\n"), false, true},
      {"left placeholder of an insertion", 3, Action::left, s("\n"), true, false},
      {"both with the left a placeholder", 3, Action::bothLeftFirst, s("ins\n"), false, false},
      {"left of a removal", 5, Action::left, s("gone\n"), false, false},
      {"right placeholder of a removal", 5, Action::right, s("\n"), true, false},
      {"left of a modification", 7, Action::left, s("old\n"), false, false},
      {"both placeholders", 8, Action::bothLeftFirst, s("\n"), true, true},
  };
  load(everyKind());
  // Every case reloads the same segments, so this one snapshot serves as the undo target for them
  // all.
  const platform::AttributedString original = middleText();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    load(everyKind());
    select(c.segment);
    ASSERT_TRUE(view->validateChooseAction(c.action));
    // Created after the load, so it watches the current middle controller, and before the choice,
    // so it sees the signal.
    QSignalSpy touchedSpy(view->pane(MergePane::middle),
                          &MergeToolTextViewController::didTouchConflictedEntry);
    view->choose(c.action);
    EXPECT_EQ(segmentText(c.segment), c.expected);
    EXPECT_EQ(isEmptySegmentAt(middleText(), run(c.segment).location), c.placeholder);
    // Checked apart from the text: for segment 8 the run is "\n" before and after, and only this
    // mark shows that the conflict was dealt with.
    EXPECT_FALSE(isUntouchedConflictSegmentAt(middleText(), run(c.segment).location));
    EXPECT_EQ(view->pane(MergePane::middle)->touchedConflictedEntryIndexes().count(c.segment),
              c.touched ? 1u : 0u);
    EXPECT_EQ(touchedSpy.count(), c.touched ? 1 : 0);
    expectWellFormed();
    // Kept to compare with the state after redo, which must bring back marks as well as
    // characters.
    const auto chosen = marks(middleText());
    const QString chosenText = middleText().string();

    // One choice is one undo step, even where it leaves the text as it was, such as taking the
    // right side of the removal.
    ASSERT_EQ(middle()->undoStack()->count(), 1);
    middle()->undoStack()->undo();
    EXPECT_EQ(middleText().string(), original.string());
    // An undone choice leaves the conflict unresolved again, as it was.
    EXPECT_EQ(marks(middleText()), marks(original));
    middle()->undoStack()->redo();
    EXPECT_EQ(middleText().string(), chosenText);
    EXPECT_EQ(marks(middleText()), chosen);
    // Redo also puts the selection at the start of the chosen run.
    EXPECT_EQ(middle()->selectedRange().location, run(c.segment).location);
  }
}

TEST_F(MergeEdit, BothSidesWithoutAFinalLineFeedAreJoinedByOne) {
  // Neither side ends in a line feed. Plain concatenation would give "ab"; the result needs one
  // between the sides and one at the end, since a run must finish with its own.
  load(std::vector<MergeSegment>{
      {SegmentType::context, s("x\n"), s("x\n"), s("x\n")},
      {SegmentType::conflict, s("a"), s(""), s("b")},
  });
  select(1);
  view->chooseBothLeftFirst();
  EXPECT_EQ(segmentText(1), s("a\nb\n"));
  expectWellFormed();
}

TEST_F(MergeEdit, NothingIsChosenOutsideAChange) {
  load(everyKind());
  // Segment 2 is context, "b\n" on all sides.
  select(2);
  EXPECT_FALSE(view->validateChooseAction(Keel2ViewController::ChooseAction::left));
  // The choose methods are called in spite of the failed validation: they must do nothing by
  // themselves and push no undo step.
  view->chooseLeft();
  view->chooseBothRightFirst();
  EXPECT_EQ(middle()->undoStack()->count(), 0);
  // The same choice twice touches the conflict once.
  select(1);
  // The signal marks the change from untouched to touched, so the second choice, which finds the
  // conflict already touched, emits nothing.
  QSignalSpy touchedSpy(view->pane(MergePane::middle), &MergeToolTextViewController::didTouchConflictedEntry);
  view->chooseLeft();
  view->chooseLeft();
  EXPECT_EQ(touchedSpy.count(), 1);
}

TEST_F(MergeEdit, ChooseAllIsOneUndoStepAndKeepsTheSelectedSegment) {
  load(everyKind());
  const platform::AttributedString original = middleText();
  for (bool fromRight : {false, true}) {
    SCOPED_TRACE(fromRight ? "from right" : "from left");
    load(everyKind());
    // Segment 7 lies behind runs whose lengths change. Its start moves from 14 to 20 when all
    // comes from the left and to 15 from the right, so the selection must be kept by segment, not
    // by character position.
    select(7);
    fromRight ? view->chooseAllFromRight() : view->chooseAllFromLeft();
    const auto& source = (fromRight ? view->pane(MergePane::right) : view->pane(MergePane::left))
                             ->textView()
                             ->textStorage()
                             ->attributedString();
    EXPECT_EQ(middleText().string(), source.string());
    // The middle takes over the side's marks too, placeholders included, so segment 3 from the
    // left becomes an empty segment.
    std::vector<RunMarks> expected = marks(source);
    EXPECT_EQ(marks(middleText()), expected);
    // Both conflicts count as touched, also segment 8, whose sides are empty.
    EXPECT_EQ(view->pane(MergePane::middle)->touchedConflictedEntryIndexes(), (std::set<std::int64_t>{1, 8}));
    EXPECT_EQ(middle()->selectedEntryIndex(), 7);
    expectWellFormed();
    ASSERT_EQ(middle()->undoStack()->count(), 1);
    middle()->undoStack()->undo();
    EXPECT_EQ(middleText().string(), original.string());
    // The choice replaced several segments, yet a single undo returned all of them and left
    // nothing further to undo.
    EXPECT_FALSE(middle()->undoStack()->canUndo());
  }
  // An empty merged text: nothing to choose, no undo step.
  load(std::vector<MergeSegment>{});
  view->chooseAllFromLeft();
  EXPECT_EQ(middle()->undoStack()->count(), 0);
}

TEST_F(MergeEdit, ChooseAllTakesExactlyTheSourceCharacters) {
  // The emoji take two UTF-16 units each and the accent is a separate code point after its "e". An
  // offset counted in characters, or a normalization of the text, would show up in the exact
  // comparison below.
  const std::vector<MergeSegment> segments = {
      {SegmentType::context, s("😀 e\u0301\n"), s("😀 e\u0301\n"), s("😀 e\u0301\n")},
      {SegmentType::conflict, s("🎉 left\n"), s(""), s("right 🎉\n")},
      {SegmentType::context, s("end\n"), s("end\n"), s("end\n")},
  };
  load(segments);
  view->chooseAllFromRight();
  EXPECT_EQ(middleText().string(), s("😀 e\u0301\nright 🎉\nend\n"));
  expectWellFormed();
}

// The editing rules, each case on a fresh merge: a change of (offset,
// length) inside segment `segment`'s run, by `text`.
TEST_F(MergeEdit, EditsStayInsideTheirSegmentAndKeepItsFinalLineFeed) {
  struct Case {
    const char* name;
    std::int64_t segment;
    // Counted in UTF-16 units from the start of the segment's run, not of the whole text.
    qsizetype offset;
    qsizetype length;
    QString text;
    // What replaceRange returns. It is also false for a return in a placeholder, where the text
    // stays the same but the marks change.
    bool applied;
    QString expected;  // the segment's run afterwards
    bool placeholder;
    bool touched;
    bool beeps;
  };
  // The run's last line feed survives an edit that covers it along with other text: removing 3
  // units from offset 1 of "new\n" gives "n\n". Removing only that line feed is refused with a
  // beep. A range reaching into the next run, such as 3 units from offset 1 of "d\n", is refused
  // whole, not trimmed, and touches no conflict.
  const std::vector<Case> cases = {
      {"typing inside", 7, 1, 0, s("X"), true, s("nXew\n"), false, false, false},
      {"typing at the start of a segment", 7, 0, 0, s("X"), true, s("Xnew\n"), false, false, false},
      {"typing at the start of a conflict", 1, 0, 0, s("x\n"), true, s("x\n\n"), false, true, false},
      {"typing into a conflict placeholder", 1, 0, 0, s("x"), true, s("x\n"), false, true, false},
      {"return in a placeholder", 8, 0, 0, s("\n"), false, s("\n"), false, true, false},
      {"return inside", 7, 1, 0, s("\n"), true, s("n\new\n"), false, false, false},
      {"deleting the final line feed", 7, 3, 1, s(""), false, s("new\n"), false, false, true},
      {"deleting up to the final line feed", 7, 1, 3, s(""), true, s("n\n"), false, false, false},
      {"replacing a whole run", 7, 0, 4, s("😀"), true, s("😀\n"), false, false, false},
      {"deleting a whole run", 3, 0, 4, s(""), true, s("\n"), true, false, false},
      {"across two segments", 6, 1, 3, s(""), false, s("d\n"), false, false, true},
      {"across, from a conflict", 8, 0, 3, s("z"), false, s("\n"), true, false, true},
  };
  load(everyKind());
  const platform::AttributedString original = middleText();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    load(everyKind());
    QSignalSpy beeps(view->pane(MergePane::middle), &MergeToolTextViewController::beeped);
    const TextRange range{run(c.segment).location + c.offset, c.length};
    const bool applied = middle()->replaceRange(range, c.text);
    EXPECT_EQ(applied, c.applied);
    EXPECT_EQ(segmentText(c.segment), c.expected);
    EXPECT_EQ(isEmptySegmentAt(middleText(), run(c.segment).location), c.placeholder);
    EXPECT_EQ(view->pane(MergePane::middle)->touchedConflictedEntryIndexes().count(c.segment),
              c.touched ? 1u : 0u);
    EXPECT_EQ(beeps.count(), c.beeps ? 1 : 0);
    expectWellFormed();
    if (c.applied) {
      // The caret lands behind the inserted text, at the range's start for a deletion. A retained
      // line feed is not counted: "😀" over all of "new\n" puts it at 14 + 2 = 16.
      EXPECT_EQ(middle()->selectedRange(), (TextRange{range.location + c.text.size(), 0}));
      // One undo step takes back the edit with its marker change.
      middle()->undoStack()->undo();
      EXPECT_EQ(middleText().string(), original.string());
      // Typing into a placeholder clears its empty mark and emptying a run sets it; the undo has
      // to reverse that together with the text.
      EXPECT_EQ(isEmptySegmentAt(middleText(), run(c.segment).location),
                isEmptySegmentAt(original, run(c.segment).location));
    } else if (!c.touched) {
      EXPECT_EQ(middleText().string(), original.string());
      EXPECT_EQ(marks(middleText()), marks(original));
    }
  }
}

TEST_F(MergeEdit, KeysInTheMiddlePaneFollowTheRules) {
  load(everyKind());
  middle()->setFocus();
  // Forward delete at the end of a segment would take its line feed.
  middle()->setSelectedRange({run(7).end() - 1, 0});
  QTest::keyClick(middle(), Qt::Key_Delete);
  EXPECT_EQ(segmentText(7), s("new\n"));
  // Typing is undone as one step, then the choice before it.
  select(1);
  view->chooseLeft();
  middle()->setSelectedRange({run(1).location + 1, 0});
  // Two key presses merge into one undo step, separate from the choice made before them, so the
  // first undo removes "yz" and the second the chosen text.
  QTest::keyClicks(middle(), QStringLiteral("yz"));
  EXPECT_EQ(segmentText(1), s("lyz1\nl2\n"));
  middle()->undoStack()->undo();
  EXPECT_EQ(segmentText(1), s("l1\nl2\n"));
  middle()->undoStack()->undo();
  EXPECT_EQ(segmentText(1), s("\n"));
  EXPECT_TRUE(isEmptySegmentAt(middleText(), run(1).location));
}

TEST_F(MergeEdit, CommandsFromThePanesReachTheChooseActionsAndConflictSteps) {
  load(everyKind());
  platform::ui::CommandRouter& router = platform::ui::CommandRouter::shared();
  // Conflict steps wrap around the merged result: 1, 8, then 1 again.
  EXPECT_TRUE(router.send({Keel2ViewController::kNextConflict, {}, {}}, middle()));
  EXPECT_EQ(middle()->selectedEntryIndex(), 8);
  QTest::keyClick(middle(), Qt::Key_Down, Qt::ControlModifier);
  EXPECT_EQ(middle()->selectedEntryIndex(), 1);
  QTest::keyClick(middle(), Qt::Key_Up, Qt::ControlModifier);
  EXPECT_EQ(middle()->selectedEntryIndex(), 8);
  // The choose items are enabled exactly in a change.
  EXPECT_TRUE(router.validate({Keel2ViewController::kChooseRight, {}, {}}, middle()).enabled);
  select(2);
  EXPECT_FALSE(router.validate({Keel2ViewController::kChooseRight, {}, {}}, middle()).enabled);
  EXPECT_TRUE(router.validate({Keel2ViewController::kChooseAllFromRight, {}, {}}, middle()).enabled);
  select(7);
  // The command is sent to the text view but carried out by the compare view's choose action, so
  // it must travel up from the focused pane.
  EXPECT_TRUE(router.send({Keel2ViewController::kChooseLeft, {}, {}}, middle()));
  EXPECT_EQ(segmentText(7), s("old\n"));
}

// A find in the merged result, driven from its find bar, selects its match
// as it is, also across a segment's end, edits nothing however the keys
// come while it runs, and leaves the selected change where it was.
TEST_F(MergeEdit, AFindSelectsItsMatchAndNeitherEditsNorMovesTheSelectedChange) {
  load(everyKind());
  middle()->setFocus();
  ASSERT_EQ(middle()->selectedEntryIndex(), 1);
  const QString original = middleText().string();
  QTest::keyClick(middle(), Qt::Key_F, Qt::ControlModifier);
  platform::ui::TextFindBar* bar = middle()->findBar();
  ASSERT_TRUE(bar && bar->isVisible());
  auto* field = bar->findChild<QLineEdit*>();
  ASSERT_NE(field, nullptr);

  // The flags start as true, so the later checks succeed only if the handler ran during the find
  // and saw the panes locked.
  struct DuringFind {
    bool seen = false;
    bool middleEditable = true;
    bool rightEditable = true;
  } during;
  // selectionChanged fires while the find is still running, which is the moment to send keys. The
  // `seen` guard limits this to the first signal, as the keys might change the selection
  // themselves and enter the handler again.
  const QMetaObject::Connection typing =
      QObject::connect(middle(), &platform::ui::TextView::selectionChanged, middle(), [&] {
        if (during.seen) return;
        during.seen = true;
        during.middleEditable = middle()->isEditable();
        during.rightEditable = view->pane(MergePane::right)->textView()->isEditable();
        QTest::keyClicks(middle(), QStringLiteral("zz"));
        QTest::keyClick(middle(), Qt::Key_Backspace);
        QTest::keyClick(middle(), Qt::Key_Return);
      });
  // From the end of "b" into the inserted line after it.
  bar->setNeedle(s("b\nins"));
  QTest::keyClick(field, Qt::Key_Return);
  // Disconnected before the further finds and edits, since the handler's keys belong to the first
  // find alone.
  QObject::disconnect(typing);

  // Without this, a find that matched nothing would leave the text unchanged and make the check
  // for edits meaningless.
  ASSERT_TRUE(during.seen) << "the find selected its match";
  EXPECT_FALSE(during.middleEditable);
  EXPECT_FALSE(during.rightEditable);
  EXPECT_EQ(middleText().string(), original);
  // The match covers "b\n" of run 2 and "ins" of run 3, units 3 to 8, and stops before the line
  // feed of run 3.
  EXPECT_EQ(middle()->selectedRange(), (TextRange{run(2).location, 5})) << "not cut to one segment";
  // The text selection and the selected change are separate state: the match lies in segments 2
  // and 3 while segment 1 stays selected.
  EXPECT_EQ(middle()->selectedEntryIndex(), 1);
  EXPECT_EQ(view->pane(MergePane::left)->textView()->selectedEntryIndex(), 1);
  // The next match, from the pane's own key, is a find too.
  middle()->setFocus();
  QTest::keyClick(middle(), Qt::Key_G, Qt::ControlModifier);
  EXPECT_EQ(middle()->selectedRange(), (TextRange{run(2).location, 5})) << "the only match, again";
  EXPECT_EQ(middle()->selectedEntryIndex(), 1);
  // The flag is static and so shared by all find bars; it has to be down again once the find
  // returns.
  EXPECT_FALSE(platform::ui::TextFindBar::isPerformingFindAction());

  // Once the find is over the pane is edited as before.
  EXPECT_TRUE(middle()->isEditable());
  // Selecting the segment puts the caret at the start of its run, which is why the typed letter
  // comes before "new".
  select(7);
  QTest::keyClicks(middle(), QStringLiteral("q"));
  EXPECT_EQ(segmentText(7), s("qnew\n"));
}

}  // namespace
