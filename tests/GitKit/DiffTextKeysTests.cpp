/*
 * Drives a diff text view with key presses and commands and checks the selection, its affinity and
 * the selection mode that result. The table tests set a starting selection, send one event and
 * compare, so their cases do not build on each other. Their offsets index the 21-character text
 * that the fixture loads; tests that need another text replace it first and look positions up or
 * derive them. The last test builds a million-line text by hand and counts measured paragraphs to
 * show that layout stays limited to what was in sight.
 */
#include "GitCore/diff/Line.h"
#include "GitKit/difftext/DiffTextAttributes.h"
#include "GitKit/difftext/HunkWithMiniRanges.h"
#include "platform/ui/commands/CommandRouter.h"
#include "tests/GitKit/DiffTextViewFixture.h"

#include <QElapsedTimer>

using platform::TextRange;
using vantry::test::S;
using Affinity = platform::ui::TextView::Affinity;

namespace vantry {
namespace {

// The text of two files (see DiffTextViewTest), 21 characters:
//   0 header, 1 spacer, 2 marker, 3 "a\n", 5 "A\n", 7 gap, 8 marker,
//   9 "e\n", 11 "E\n", 13 footer, 14 header, 15 spacer, 16 marker,
//   17 "x\n", 19 "y\n".
// Files (their hunk areas): (2, 11) and (16, 5); hunks (3, 4), (9, 4) and
// (17, 4); diff lines of two characters at 3, 5, 9, 11, 17 and 19.
class DiffTextKeysTest : public test::DiffTextViewTest {
 protected:
  // The case tables hard-code offsets into this text, so a change in its layout must stop a test
  // here: a fatal failure in SetUp keeps the test body from running, instead of letting dozens of
  // cases fail with misleading positions.
  void SetUp() override {
    DiffTextViewTest::SetUp();
    ASSERT_EQ(view->textStorage()->length(), 21);
    ASSERT_EQ(text().indexOf(S("a\nA\n")), 3);
    ASSERT_EQ(text().indexOf(S("x\ny\n")), 17);
  }
  // The modifiers held are application-wide state in Qt, so a press left unreleased by one test
  // would still count in the next.
  void TearDown() override { releaseModifiers(); }

  // The window system's idea of the modifiers held, as a key event leaves it.
  void holdModifiers(QWidget* target, Qt::KeyboardModifiers modifiers) {
    // Key_unknown with empty text makes the event carry nothing but its modifiers, so it changes
    // what is held without being one of the move keys.
    QTest::sendKeyEvent(QTest::Press, target, Qt::Key_unknown, QString(), modifiers);
  }
  void releaseModifiers() {
    QTest::sendKeyEvent(QTest::Release, view, Qt::Key_unknown, QString(), Qt::NoModifier);
  }
};

// A range alone does not say which end a further Shift move shifts. Downstream anchors the start
// and moves the end; upstream anchors the end and moves the start.
struct Selection {
  TextRange range;
  // A caret is expected to be downstream, so an upstream selection that collapses must also drop
  // its affinity: up(3, 1) with Shift+Down becomes caret(3).
  Affinity affinity = Affinity::downstream;
  // Compares the affinity too, so the right range with the wrong moving end still fails.
  bool operator==(const Selection&) const = default;
};

// GoogleTest finds this through the argument's namespace and uses it to print both sides of a
// failed comparison.
std::ostream& operator<<(std::ostream& out, const Selection& selection) {
  return out << "(" << selection.range.location << ", " << selection.range.length << ")"
             << (selection.affinity == Affinity::upstream ? " upstream" : " downstream");
}

Selection caret(qsizetype at) { return {TextRange{at, 0}}; }
Selection down(qsizetype location, qsizetype length) { return {TextRange{location, length}}; }
// The location is still the lower offset: up(3, 4) covers 3 to 7, with the anchor at 7 and the
// moving end at 3.
Selection up(qsizetype location, qsizetype length) {
  return {TextRange{location, length}, Affinity::upstream};
}

// Plain keys step by line, Alt by hunk, Ctrl+Alt by file, and Ctrl goes to the ends of the
// document; adding Shift keeps the anchor and moves the other end by the same kind of step.
TEST_F(DiffTextKeysTest, KeysMoveAndExtendByLineHunkAndFile) {
  constexpr auto shift = Qt::ShiftModifier;
  constexpr auto alt = Qt::AltModifier;
  constexpr auto ctrl = Qt::ControlModifier;
  constexpr auto none = Qt::NoModifier;
  struct Case {
    const char* name;
    Selection start;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    Selection expected;
  };
  // Shift moves stop at boundaries where plain moves go on to a line. Shift+Alt+Up on down(3, 10)
  // takes the end from 13 back to the hunk start at 9, giving down(3, 6); Shift+Alt+Down on up(3,
  // 10) takes the start to the first hunk's end at 7, giving up(7, 6). A plain file move lands on
  // the first diff line, 17, past the marker, but Shift+Ctrl+Alt+Up from 19 reaches the file's
  // hunk area at 16 and so includes the marker.
  const std::vector<Case> cases{
      // Lines.
      {"down from the header to the first line", caret(0), Qt::Key_Down, none, caret(3)},
      {"down to the next line", caret(3), Qt::Key_Down, none, caret(5)},
      {"down over a marker", caret(5), Qt::Key_Down, none, caret(9)},
      {"down from the last line to the end", caret(19), Qt::Key_Down, none, caret(21)},
      {"up on the first line does nothing", caret(3), Qt::Key_Up, none, caret(3)},
      {"up to the line before", caret(10), Qt::Key_Up, none, caret(5)},
      {"up collapses a selection to its first line", down(4, 6), Qt::Key_Up, none, caret(3)},
      {"up from a selection starting on a marker", down(8, 3), Qt::Key_Up, none, caret(9)},
      {"shift down selects the line", caret(3), Qt::Key_Down, shift, down(3, 2)},
      {"shift down adds the next line", down(3, 2), Qt::Key_Down, shift, down(3, 4)},
      {"shift up drops the last line", down(3, 4), Qt::Key_Up, shift, down(3, 2)},
      {"shift up selects the line before", caret(5), Qt::Key_Up, shift, up(3, 2)},
      {"shift up adds the line before", up(5, 2), Qt::Key_Up, shift, up(3, 4)},
      {"shift down drops the first line", up(3, 4), Qt::Key_Down, shift, up(5, 2)},
      {"shift up inside a line collapses", down(4, 1), Qt::Key_Up, shift, caret(4)},
      {"shift down inside a line collapses", up(3, 1), Qt::Key_Down, shift, caret(3)},
      // Hunks.
      {"alt down to the first hunk", caret(0), Qt::Key_Down, alt, caret(3)},
      {"alt down to the next hunk", caret(4), Qt::Key_Down, alt, caret(9)},
      {"alt down in the last hunk to its end", caret(18), Qt::Key_Down, alt, caret(21)},
      {"alt up to the hunk's start", caret(10), Qt::Key_Up, alt, caret(9)},
      {"alt up at a hunk's start to the one before", caret(9), Qt::Key_Up, alt, caret(3)},
      {"shift alt down selects the hunk", caret(3), Qt::Key_Down, shift | alt, down(3, 4)},
      {"shift alt down adds the next hunk", down(3, 4), Qt::Key_Down, shift | alt, down(3, 10)},
      {"shift alt up selects back to the hunk's start", caret(13), Qt::Key_Up, shift | alt, up(9, 4)},
      {"shift alt up adds the hunk before", up(9, 4), Qt::Key_Up, shift | alt, up(3, 10)},
      {"shift alt up pulls the end back", down(3, 10), Qt::Key_Up, shift | alt, down(3, 6)},
      {"shift alt up shrinks to the anchor", down(9, 4), Qt::Key_Up, shift | alt, caret(9)},
      {"shift alt up then turns around", caret(9), Qt::Key_Up, shift | alt, up(3, 6)},
      {"shift alt down pulls the start forward", up(3, 10), Qt::Key_Down, shift | alt, up(7, 6)},
      // Files.
      {"ctrl alt down into the first file", caret(0), Qt::Key_Down, ctrl | alt, caret(3)},
      {"ctrl alt down into the next file", caret(3), Qt::Key_Down, ctrl | alt, caret(17)},
      {"ctrl alt down in the last file to its end", caret(17), Qt::Key_Down, ctrl | alt, caret(21)},
      {"ctrl alt up into the file before", caret(17), Qt::Key_Up, ctrl | alt, caret(3)},
      {"ctrl alt up in the first file does nothing", caret(3), Qt::Key_Up, ctrl | alt, caret(3)},
      {"shift ctrl alt down selects to the file's end", caret(3), Qt::Key_Down, shift | ctrl | alt,
       down(3, 10)},
      {"shift ctrl alt up selects to the file's start", caret(19), Qt::Key_Up, shift | ctrl | alt, up(16, 3)},
      // The document's ends.
      {"ctrl up to the start", caret(10), Qt::Key_Up, ctrl, caret(0)},
      {"ctrl down to the end", caret(10), Qt::Key_Down, ctrl, caret(21)},
      {"ctrl home to the start", caret(10), Qt::Key_Home, ctrl, caret(0)},
      {"ctrl end to the end", caret(10), Qt::Key_End, ctrl, caret(21)},
      {"shift ctrl down selects to the end", caret(5), Qt::Key_Down, shift | ctrl, down(5, 16)},
      {"shift ctrl up selects to the start", caret(5), Qt::Key_Up, shift | ctrl, up(0, 5)},
      // Moves along a line never move.
      {"left", caret(4), Qt::Key_Left, none, caret(4)},
      {"right", down(3, 2), Qt::Key_Right, none, down(3, 2)},
      {"alt left", caret(4), Qt::Key_Left, alt, caret(4)},
      {"ctrl right", caret(4), Qt::Key_Right, ctrl, caret(4)},
      {"shift right", caret(4), Qt::Key_Right, shift, caret(4)},
      {"shift alt ctrl left", caret(4), Qt::Key_Left, shift | alt | ctrl, caret(4)},
      {"home", caret(4), Qt::Key_Home, none, caret(4)},
      {"shift end", caret(4), Qt::Key_End, shift, caret(4)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The affinity has to be set with the range, since it decides which end the Shift cases move.
    view->setSelectedRange(c.start.range, c.start.affinity);
    QTest::keyClick(view, c.key, c.modifiers);
    // The outer parentheses keep the preprocessor from splitting the braced initializer at its
    // comma into extra macro arguments.
    EXPECT_EQ((Selection{view->selectedRange(), view->selectionAffinity()}), c.expected);
  }
}

// Sends the file moves by command name rather than by key, so they are checked apart from any key
// binding.
TEST_F(DiffTextKeysTest, FileMovesComeThroughTheCommandChain) {
  auto& router = platform::ui::CommandRouter::shared();
  view->setSelectedRange(TextRange{3, 0});
  // Despite the name, the caret does not stop at the end of the file at 13: it goes on to the
  // first line of the next file, as Ctrl+Alt+Down does.
  ASSERT_TRUE(router.send({S("moveToEndOfFile"), {}, {}}, view));
  EXPECT_EQ(view->selectedRange(), (TextRange{17, 0}));
  ASSERT_TRUE(router.send({S("moveToBeginningOfFile"), {}, {}}, view));
  EXPECT_EQ(view->selectedRange(), (TextRange{3, 0}));
}

// Alt gives file mode and Meta hunk mode, Alt+Ctrl gives hunk, Meta+Alt and Ctrl alone give line,
// and Shift changes nothing. These hold even for an empty selection at the header; with no
// modifier the selection decides, and it must touch a changed line to give line mode.
TEST_F(DiffTextKeysTest, ModifiersChooseTheSelectionModeOfTheFocusedView) {
  using Mode = DiffTextView::SelectionMode;
  constexpr auto shift = Qt::ShiftModifier;
  constexpr auto alt = Qt::AltModifier;
  constexpr auto ctrl = Qt::ControlModifier;
  constexpr auto meta = Qt::MetaModifier;
  // Held by reference, so each later check reads the tracker's current state rather than a copy
  // taken before the events.
  const DiffTextView::SelectionModeTracker& tracker = view->selectionModeTracker();
  struct Case {
    const char* name;
    TextRange selection;
    Qt::KeyboardModifiers modifiers;
    Mode expected;
  };
  // The first diff line, "a\n", which is a removed one.
  const TextRange changed{3, 2};
  const std::vector<Case> cases{
      {"alt", changed, alt, Mode::file},
      {"alt with shift", TextRange{0, 0}, alt | shift, Mode::file},
      {"alt with ctrl", changed, alt | ctrl, Mode::hunk},
      {"meta", TextRange{0, 0}, meta, Mode::hunk},
      {"meta with shift", changed, meta | shift, Mode::hunk},
      {"meta with alt", changed, meta | alt, Mode::line},
      {"ctrl", changed, ctrl, Mode::line},
      {"nothing on a changed line", changed, Qt::NoModifier, Mode::line},
      {"nothing on a header", TextRange{0, 2}, Qt::NoModifier, Mode::none},
      {"nothing and no selection", TextRange{4, 0}, Qt::NoModifier, Mode::none},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    view->setSelectedRange(c.selection);
    // Each press carries the full set of modifiers and so replaces the set of the case before; no
    // release is needed in between.
    holdModifiers(view, c.modifiers);
    EXPECT_EQ(tracker.selectionMode(), c.expected);
  }

  // Modifiers count only over a focused diff text view of the active window.
  view->setSelectedRange(changed);
  // With a changed line selected, Alt over the view would give file mode and no modifier gives
  // line mode, so a result of line shows that Alt was not counted.
  field->setFocus();
  holdModifiers(field, alt);
  EXPECT_EQ(tracker.selectionMode(), Mode::line);
  // Focus returns to the view so that the next check depends on the active window and not on the
  // other field's focus.
  view->setFocus();
  QWidget other;
  other.show();
  other.activateWindow();
  // Activation is asynchronous in the window system; without this wait the event could arrive
  // while the view's window is still the active one.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
  holdModifiers(&other, alt);
  EXPECT_EQ(tracker.selectionMode(), Mode::line);
}

// A selection touches a change when it is not empty and covers at least one character of an added
// or removed line.
TEST_F(DiffTextKeysTest, OnlyChangedLinesMakeASelectionTouchChanges) {
  setText(test::textOf(test::built(test::bufferDelta("a\nb\n", "a\nc\n"))));
  const qsizetype context = indexOf("a\n");
  // A failed search gives -1, and 0 would leave the header case with an empty range, which would
  // be false for the wrong reason.
  ASSERT_GT(context, 0);
  // Searching from the context line on keeps a match in the header from being taken for the
  // removed line.
  const qsizetype removed = indexOf("b\n", context);
  struct Case {
    const char* name;
    TextRange selection;
    bool touches;
  };
  // The range of three takes "a\n" and just the "b" of the next line; that single character is
  // enough.
  const std::vector<Case> cases{
      {"a context line", {context, 2}, false},
      {"a context line and a removed one", {context, 3}, true},
      {"inside a removed line", {removed, 1}, true},
      {"an empty selection on a removed line", {removed, 0}, false},
      {"the header", {0, context}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    view->setSelectedRange(c.selection);
    EXPECT_EQ(view->selectionTouchesChangedLines(), c.touches);
  }
}

// Jumps to the end of a long diff and then upward by hunk, so the view has to scroll back for the
// caret and leave a margin above it.
TEST_F(DiffTextKeysTest, KeysKeepTheCaretInSightWithRoomAboveIt) {
  QByteArray before, after;
  for (int i = 0; i < 300; ++i) {
    before += "line " + QByteArray::number(i) + "\n";
    after += (i % 50 == 0 ? "changed " : "line ") + QByteArray::number(i) + "\n";
  }
  setText(test::textOf(test::built(test::bufferDelta(before, after))));
  QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier);
  for (int i = 0; i < 3; ++i) QTest::keyClick(view, Qt::Key_Up, Qt::AltModifier);
  const QRectF caret = view->caretRect(view->selectedRange().location);
  // The caret rectangle is in document coordinates, so subtracting the scroll position gives its
  // distance from the top of the viewport. The 1 is slack in the comparison.
  EXPECT_GE(caret.bottom() - view->scrollY(), DiffTextView::kScrollMargin - 1);
  EXPECT_LE(caret.bottom(), view->scrollY() + view->viewport()->height());
}

// One file of `lines` diff lines in one hunk, every seventh an addition:
// each line a value of its own, as the rich-text builder makes them.
platform::AttributedString hugeDiffText(qsizetype lines) {
  // These two rows take 7 and 3 characters, so the first diff line starts at offset 10, the number
  // the million-line test expects.
  QString text = S("header\n@@\n");
  std::vector<std::pair<qsizetype, platform::Attributes>> runs{{0, {}}};
  // Hunk and delta are each made once and shared by the line runs, which makes the lines one hunk
  // of one file although every line has its own value.
  const auto hunk = platform::AttributeValue::make(HunkWithMiniRanges{});
  const auto delta = platform::AttributeValue::make(S("f.txt"));
  // The marker row belongs to the delta but has no hunk attribute, so the hunk begins after it, at
  // 10.
  runs.emplace_back(text.indexOf(S("@@")), platform::Attributes{{deltaAttribute(), delta}});
  for (qsizetype i = 0; i < lines; ++i) {
    const LineOrigin origin = i % 7 == 0 ? LineOrigin::addition : LineOrigin::context;
    // The size is read before the line is appended below, so the run starts exactly where its line
    // will.
    runs.emplace_back(
        text.size(),
        platform::Attributes{{diffLineAttribute(), platform::AttributeValue::make(Line{{}, i, i, origin, 1})},
                             {diffHunkAttribute(), hunk},
                             {deltaAttribute(), delta}});
    text += S("line ") + QString::number(i) + QLatin1Char('\n');
  }
  return platform::AttributedString(text, runs);
}

// Walks every paragraph, so its cost grows with the document; it reads the measured flags and does
// no layout of its own.
qsizetype measuredParagraphs(const DiffTextView& view) {
  qsizetype measured = 0;
  for (qsizetype p = 0; p < view.heights().count(); ++p) measured += view.heights().isMeasured(p) ? 1 : 0;
  return measured;
}

// Passes when moves across a huge hunk find their targets from the text's attributes while few
// paragraphs get measured.
TEST_F(DiffTextKeysTest, AMillionLinesOpenAndTakeKeysLayingOutOnlyWhatIsInSight) {
  constexpr qsizetype kLines = 1000000;
  setText(hugeDiffText(kLines));
  const qsizetype length = view->textStorage()->length();
  view->setSelectedRange(TextRange{0, 0});
  // Unlike update(), repaint() paints at once, so the visible part has been drawn before the first
  // key arrives.
  view->viewport()->repaint();
  QTest::keyClick(view, Qt::Key_Down);
  EXPECT_EQ(view->selectedRange(), (TextRange{10, 0}));

  // To the middle, then one hunk key each way inside the one huge hunk.
  const qsizetype middle = text().indexOf(S("line 500000\n"));
  // Two characters into the line, so that a move to the line's start could not be mistaken for the
  // move to the hunk's start at 10.
  view->setSelectedRange(TextRange{middle + 2, 0});
  QTest::keyClick(view, Qt::Key_Up, Qt::AltModifier);
  EXPECT_EQ(view->selectedRange(), (TextRange{10, 0}));
  view->setSelectedRange(TextRange{middle, 0});
  QTest::keyClick(view, Qt::Key_Down, Qt::AltModifier);
  EXPECT_EQ(view->selectedRange(), (TextRange{length, 0}));
  // The caret is at the text's end, which becomes the anchor; the moving end goes to the hunk's
  // start at 10, so the length is the whole text less those 10 characters.
  QTest::keyClick(view, Qt::Key_Up, Qt::ShiftModifier | Qt::AltModifier);
  EXPECT_EQ(view->selectedRange(), (TextRange{10, length - 10}));
  view->viewport()->repaint();
  // By now the view has been at the start, the middle and the end. The bound leaves room for
  // several screenfuls but is far below the million lines that a full layout would measure.
  EXPECT_LT(measuredParagraphs(*view), 1000);
}

}  // namespace
}  // namespace vantry
