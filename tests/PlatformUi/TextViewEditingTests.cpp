/*
 * Sends keys, mouse, input method and accessibility calls to a TextView and compares the text,
 * selection, undo stack and pixels that result. Most tests use the shared fixture, whose setText
 * and text() write and read the storage behind `view`. Positions are UTF-16 offsets and a caret is
 * an empty selection. Small subclasses override the copy, selection, delete and change hooks to
 * show that user actions pass through them. An undo command that edits the storage itself shows
 * how such edits live with the view's own undo steps.
 */
#include "TextViewFixture.h"

#include "platform/ui/text/TextFindBar.h"
#include "tests/common/TestSupport.h"

#include <QAccessible>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QScopeGuard>
#include <QStyleHints>
#include <QTest>
#include <QUndoStack>

#include <vector>

using platform::TextRange;
using platform::ui::TextView;

namespace {

using TextViewEditing = vantry::test::TextViewTest;

TEST_F(TextViewEditing, KeysMoveByGraphemeWordLineParagraphAndDocument) {
  // Offsets: the e with its two marks takes 3 to 5, CR LF 9 and 10, the second line starts at 11,
  // the emoji takes 14 and 15, and "last" runs from 17 to the end at 21.
  setText(QStringLiteral("ab e\u0301\u0323 cd\r\nxy \U0001F600\nlast"));
  struct Case {
    const char* name;
    qsizetype from;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    qsizetype to;
  };
  const std::vector<Case> cases = {
      {"right", 0, Qt::Key_Right, Qt::NoModifier, 1},
      {"over a combining sequence", 3, Qt::Key_Right, Qt::NoModifier, 6},
      {"back over it", 6, Qt::Key_Left, Qt::NoModifier, 3},
      {"over CR LF at once", 9, Qt::Key_Right, Qt::NoModifier, 11},
      {"back over CR LF", 11, Qt::Key_Left, Qt::NoModifier, 9},
      {"over an emoji", 14, Qt::Key_Right, Qt::NoModifier, 16},
      {"word right", 0, Qt::Key_Right, Qt::ControlModifier, 2},
      {"word left", 6, Qt::Key_Left, Qt::ControlModifier, 3},
      {"end of line stops before CR LF", 1, Qt::Key_End, Qt::NoModifier, 9},
      {"start of line", 13, Qt::Key_Home, Qt::NoModifier, 11},
      {"line down", 1, Qt::Key_Down, Qt::NoModifier, 12},
      {"line up", 18, Qt::Key_Up, Qt::NoModifier, 12},
      {"up from the first line", 2, Qt::Key_Up, Qt::NoModifier, 0},
      {"end of document", 3, Qt::Key_End, Qt::ControlModifier, 21},
      {"start of document", 20, Qt::Key_Home, Qt::ControlModifier, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case sets its own caret, so none depends on where the one before ended.
    view->setSelectedRange(TextRange{c.from, 0});
    QTest::keyClick(view.get(), c.key, c.modifiers);
    EXPECT_EQ(view->selectedRange(), (TextRange{c.to, 0}));
  }
}

TEST_F(TextViewEditing, ShiftExtendsAndArrowsCollapseTheSelection) {
  setText(QStringLiteral("hello world\nnext"));
  view->setSelectedRange(TextRange{2, 0});
  QTest::keyClick(view.get(), Qt::Key_Right, Qt::ShiftModifier);
  QTest::keyClick(view.get(), Qt::Key_Right, Qt::ShiftModifier);
  EXPECT_EQ(view->selectedRange(), (TextRange{2, 2}));
  // Down keeps the column: 4 in the first line becomes 12 + 4 = 16, the end of the text. The
  // anchor stays at 2, so the length is 14.
  QTest::keyClick(view.get(), Qt::Key_Down, Qt::ShiftModifier);
  EXPECT_EQ(view->selectedRange(), (TextRange{2, 14}));
  // With a selection, Left without Shift goes to the selection's start and does not step back from
  // the caret.
  QTest::keyClick(view.get(), Qt::Key_Left);
  EXPECT_EQ(view->selectedRange(), (TextRange{2, 0}));
  QTest::keyClick(view.get(), Qt::Key_A, Qt::ControlModifier);
  EXPECT_EQ(view->selectedRange(), (TextRange{0, 16}));
}

TEST_F(TextViewEditing, MouseClicksDragsAndDoubleClicksSelect) {
  setText(QStringLiteral("alpha beta gamma\nsecond line"));
  // Gives the viewport point of a text position. caretRect is in content coordinates, so the
  // scroll offset is taken off first.
  const auto at = [&](qsizetype position) {
    const QRectF caret = view->caretRect(position).translated(-view->contentOffset());
    return QPoint(int(std::round(caret.left())), int(caret.center().y()));
  };
  QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, at(7));
  EXPECT_EQ(view->selectedRange(), (TextRange{7, 0}));
  QTest::mousePress(view->viewport(), Qt::LeftButton, Qt::NoModifier, at(2));
  // The move is built by hand to carry the left button as held, which is what makes it a drag.
  // Position 20 is in the second line, so the drag also crosses a line end.
  QMouseEvent move(QEvent::MouseMove, QPointF(at(20)), view->viewport()->mapToGlobal(QPointF(at(20))),
                   Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(view->viewport(), &move);
  QTest::mouseRelease(view->viewport(), Qt::LeftButton, Qt::NoModifier, at(20));
  EXPECT_EQ(view->selectedRange(), (TextRange{2, 18}));
  // Position 8 is inside "beta", so the double-click selects the word at 6 to 9.
  QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, at(8));
  EXPECT_EQ(view->selectedRange(), (TextRange{6, 4}));
}

TEST_F(TextViewEditing, TypingIsOneUndoStepUntilSomethingElseHappens) {
  setText(QStringLiteral("ab\n"));
  view->setSelectedRange(TextRange{1, 0});
  QTest::keyClicks(view.get(), QStringLiteral("xyz"));
  EXPECT_EQ(text(), QStringLiteral("axyzb\n"));
  EXPECT_EQ(view->undoStack()->count(), 1);
  // Return is a step of its own and ends the typing run, so the "q" after it starts a third step.
  QTest::keyClick(view.get(), Qt::Key_Return);
  QTest::keyClicks(view.get(), QStringLiteral("q"));
  EXPECT_EQ(text(), QStringLiteral("axyz\nqb\n"));
  EXPECT_EQ(view->undoStack()->count(), 3);
  QTest::keyClick(view.get(), Qt::Key_Backspace);
  // Three undos take back the Backspace, the "q" and the Return, but leave "xyz". The caret
  // returns to 4, just after it, where Return was pressed.
  QTest::keyClick(view.get(), Qt::Key_Z, Qt::ControlModifier);
  QTest::keyClick(view.get(), Qt::Key_Z, Qt::ControlModifier);
  QTest::keyClick(view.get(), Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(text(), QStringLiteral("axyzb\n"));
  EXPECT_EQ(view->selectedRange(), (TextRange{4, 0}));
  view->undoStack()->undo();
  EXPECT_EQ(text(), QStringLiteral("ab\n"));
  EXPECT_EQ(view->selectedRange(), (TextRange{1, 0}));
  view->undoStack()->redo();
  EXPECT_EQ(text(), QStringLiteral("axyzb\n"));
  view->undoStack()->undo();
  // Both redo shortcuts are tried from the same state: the undo before the loop and the one at its
  // end leave exactly the typing step to redo.
  for (const QKeyCombination redo : {QKeyCombination(Qt::ControlModifier, Qt::Key_Y),
                                     QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_Z)}) {
    QTest::keyClick(view.get(), redo.key(), redo.keyboardModifiers());
    EXPECT_EQ(text(), QStringLiteral("axyzb\n")) << QKeySequence(redo).toString().toStdString();
    view->undoStack()->undo();
  }
}

TEST_F(TextViewEditing, BackspaceAndDeleteTakeWholeGraphemes) {
  // The emoji is at 1 and 2, e with its accent at 3 and 4, CR LF at 5 and 6. From 3, Backspace and
  // the two Deletes each take two units.
  setText(QStringLiteral("a\U0001F600e\u0301\r\nz"));
  view->setSelectedRange(TextRange{3, 0});
  QTest::keyClick(view.get(), Qt::Key_Backspace);
  EXPECT_EQ(text(), QStringLiteral("ae\u0301\r\nz"));
  QTest::keyClick(view.get(), Qt::Key_Delete);
  EXPECT_EQ(text(), QStringLiteral("a\r\nz"));
  QTest::keyClick(view.get(), Qt::Key_Delete);
  EXPECT_EQ(text(), QStringLiteral("az"));
}

TEST_F(TextViewEditing, TheEditFilterSeesEveryChangeAndMayAlterOrRefuseIt) {
  setText(QStringLiteral("keep\n"));
  std::vector<std::pair<TextRange, QString>> seen;
  // The filter gets the range and replacement by reference, so what it writes there is what the
  // view applies; returning false drops the edit.
  view->setEditFilter([&](TextRange& range, QString& replacement) {
    // Recorded before the upper-casing, which is why the paste is seen as "pasted" although
    // "PASTED" goes in.
    seen.emplace_back(range, replacement);
    if (replacement == QStringLiteral("!")) return false;
    replacement = replacement.toUpper();
    return true;
  });
  view->setSelectedRange(TextRange{4, 0});
  QTest::keyClicks(view.get(), QStringLiteral("a!"));
  QTest::keyClick(view.get(), Qt::Key_Backspace);
  QGuiApplication::clipboard()->setText(QStringLiteral("pasted"));
  QTest::keyClick(view.get(), Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(text(), QStringLiteral("keepPASTED\n"));
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_EQ(seen[1].second, QStringLiteral("!"));
  // Backspace arrives as a replacement of the "A" typed at 4. The refused "!" left the caret at 5,
  // so the range is {4, 1}.
  EXPECT_EQ(seen[2].first, (TextRange{4, 1}));
  EXPECT_EQ(seen[3].second, QStringLiteral("pasted"));
}

TEST_F(TextViewEditing, AReadOnlyViewTakesNoEditsButCopies) {
  setText(QStringLiteral("fixed"));
  view->setEditable(false);
  view->setSelectedRange(TextRange{0, 3});
  QTest::keyClicks(view.get(), QStringLiteral("zz"));
  // Cut must leave the text alone here, while copy still works on the same selection.
  QTest::keyClick(view.get(), Qt::Key_X, Qt::ControlModifier);
  EXPECT_EQ(text(), QStringLiteral("fixed"));
  QTest::keyClick(view.get(), Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("fix"));
}

// Copy through the hook leaves lines out.
class FilteringCopyView : public TextView {
 protected:
  QString textForCopy(TextRange range) const override {
    QString copied;
    for (const QString& line : textStorage()->text(range).split(QLatin1Char('\n'), Qt::KeepEmptyParts)) {
      if (!line.startsWith(QLatin1Char('#'))) copied += line + QLatin1Char('\n');
    }
    // Each kept line was given a line feed, so the last one is taken off again. When no line is
    // kept the string is empty and chop does nothing.
    copied.chop(1);
    return copied;
  }
};

TEST(TextViewCopy, TheHookDecidesWhatReachesTheClipboard) {
  FilteringCopyView view;
  view.textStorage()->setAttributedString(platform::AttributedString(QStringLiteral("one\n#hidden\ntwo")));
  view.selectAll();
  view.copy();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("one\ntwo"));
}

TEST_F(TextViewEditing, InputMethodCommitsAndReplacements) {
  setText(QStringLiteral("ab"));
  view->setSelectedRange(TextRange{1, 0});
  // Composed text is only shown: the storage stays "ab" until a commit string arrives.
  QInputMethodEvent preedit(QStringLiteral("e"), {});
  QApplication::sendEvent(view.get(), &preedit);
  EXPECT_EQ(text(), QStringLiteral("ab"));
  QInputMethodEvent commit;
  commit.setCommitString(QStringLiteral("\u00E9"));
  QApplication::sendEvent(view.get(), &commit);
  EXPECT_EQ(text(), QStringLiteral("a\u00E9b"));
  QInputMethodEvent replace;
  replace.setCommitString(QStringLiteral("E"), -1, 1);
  QApplication::sendEvent(view.get(), &replace);
  EXPECT_EQ(text(), QStringLiteral("aEb"));
  EXPECT_EQ(static_cast<QWidget*>(view.get())->inputMethodQuery(Qt::ImSurroundingText).toString(),
            QStringLiteral("aEb"));
  EXPECT_EQ(static_cast<QWidget*>(view.get())->inputMethodQuery(Qt::ImCursorPosition).toInt(), 2);
}

TEST_F(TextViewEditing, FindGoesForwardBackwardAndWraps) {
  setText(QStringLiteral("one Two one\r\nthree ONE"));
  // Starting at 1 passes over the match at 0, so the first hit is at 8. The search ignores case by
  // default, finds ONE at 19 and then wraps to 0.
  view->setSelectedRange(TextRange{1, 0});
  EXPECT_TRUE(view->findNext(QStringLiteral("one")));
  EXPECT_EQ(view->selectedRange(), (TextRange{8, 3}));
  EXPECT_TRUE(view->findNext(QStringLiteral("one")));
  EXPECT_EQ(view->selectedRange(), (TextRange{19, 3}));
  EXPECT_TRUE(view->findNext(QStringLiteral("one")));
  EXPECT_EQ(view->selectedRange(), (TextRange{0, 3}));
  EXPECT_TRUE(view->findNext(QStringLiteral("one"), true));
  EXPECT_EQ(view->selectedRange(), (TextRange{19, 3}));
  // The selection is on the last match and this call does not wrap, so the lower-case matches at 0
  // and 8 are not reached.
  EXPECT_FALSE(view->findNext(QStringLiteral("one"), false, false, Qt::CaseSensitive));
  EXPECT_FALSE(view->findNext(QStringLiteral("absent")));

  QTest::keyClick(view.get(), Qt::Key_F, Qt::ControlModifier);
  ASSERT_TRUE(view->findBar() && view->findBar()->isVisible());
  // The bar's input is looked up by type, and keys go to it directly and not to the view.
  auto* field = view->findBar()->findChild<QLineEdit*>();
  QTest::keyClicks(field, QStringLiteral("three"));
  QTest::keyClick(field, Qt::Key_Return);
  EXPECT_EQ(view->selectedRange(), (TextRange{13, 5}));
  QTest::keyClick(field, Qt::Key_Escape);
  EXPECT_FALSE(view->findBar()->isVisible());
}

TEST_F(TextViewEditing, AccessibilityReadsTextCaretAndGeometry) {
  setText(QStringLiteral("first line\nsecond"));
  view->setSelectedRange(TextRange{13, 0});
  QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(view.get());
  ASSERT_TRUE(accessible);
  QAccessibleTextInterface* textInterface = accessible->textInterface();
  ASSERT_TRUE(textInterface);
  EXPECT_EQ(textInterface->characterCount(), 17);
  EXPECT_EQ(textInterface->cursorPosition(), 13);
  // These calls take start and end offsets, not a length: 6 to 10 is "line", and setSelection(0,
  // 2, 5) below gives the range {2, 3}. The first argument there is the selection's index.
  EXPECT_EQ(textInterface->text(6, 10), QStringLiteral("line"));
  int start = 0;
  int end = 0;
  EXPECT_EQ(textInterface->textAtOffset(7, QAccessible::WordBoundary, &start, &end), QStringLiteral("line"));
  EXPECT_EQ(textInterface->textAtOffset(13, QAccessible::ParagraphBoundary, &start, &end),
            QStringLiteral("second"));
  const QRect rect = textInterface->characterRect(12);
  // One pixel inside the left edge, at half height, so the point falls clearly on character 12 and
  // not on its border with 11.
  EXPECT_EQ(textInterface->offsetAtPoint(rect.topLeft() + QPoint(1, rect.height() / 2)), 12);
  textInterface->setSelection(0, 2, 5);
  EXPECT_EQ(view->selectedRange(), (TextRange{2, 3}));
}

}  // namespace

namespace {

TEST_F(TextViewEditing, TheCaretAndComposedTextAreDrawnAtTheInsertionPoint) {
  setText(QStringLiteral("ab    cd"));
  // The caret is expected only in a focused view, and focus needs an active window. The ASSERT
  // stops the test before pixels are compared without it.
  QApplication::setActiveWindow(view.get());
  view->setFocus();
  ASSERT_TRUE(view->hasFocus());
  // Position 3 has spaces on both sides, so a pixel in the text colour there can come only from
  // the caret, and one three pixels further on must be background.
  view->setSelectedRange(TextRange{3, 0});
  const QRectF caret = view->caretRect(3);
  const QColor text = view->palette().color(QPalette::Text);
  QImage image = view->viewport()->grab().toImage();
  EXPECT_EQ(image.pixelColor(int(caret.left()), int(caret.center().y())), text);
  EXPECT_NE(image.pixelColor(int(caret.left()) + 3, int(caret.center().y())), text);

  // A full block fills its cell with the text colour, so the pixel that was background before
  // shows whether the composed text is painted at the caret.
  QInputMethodEvent preedit(QStringLiteral("\u2588"), {});
  QApplication::sendEvent(view.get(), &preedit);
  image = view->viewport()->grab().toImage();
  // The composed block covers the spaces after the caret; the text is unchanged.
  EXPECT_EQ(image.pixelColor(int(caret.left()) + 3, int(caret.center().y())), text);
  // `this->` is needed because the local colour `text` hides the fixture's method.
  EXPECT_EQ(this->text(), QStringLiteral("ab    cd"));
}

}  // namespace

namespace {

TEST_F(TextViewEditing, TheCaretBlinksForAWhileThenRestsShownUntilItMoves) {
  QStyleHints* hints = QGuiApplication::styleHints();
  const int flashTime = hints->cursorFlashTime();
  // The flash time is shared by the whole application. The guard puts it back even when an ASSERT
  // leaves the test early.
  const auto restore = qScopeGuard([&] { hints->setCursorFlashTime(flashTime); });
  // A short flash time lets the blinking run out soon, so the wait below stays brief.
  hints->setCursorFlashTime(20);
  setText(QStringLiteral("ab"));
  QApplication::setActiveWindow(view.get());
  view->setFocus();
  ASSERT_TRUE(view->hasFocus());
  view->setSelectedRange(TextRange{1, 0});
  EXPECT_TRUE(view->isCaretBlinking());
  EXPECT_TRUE(vantry::test::pumpMainUntil([&] { return !view->isCaretBlinking(); }));
  // It rests shown: the caret is drawn.
  const QRectF caret = view->caretRect(1);
  const QImage image = view->viewport()->grab().toImage();
  EXPECT_EQ(image.pixelColor(int(caret.left()), int(caret.center().y())),
            view->palette().color(QPalette::Text));
  // Any move of the caret starts the blinking again after it has come to rest.
  view->setSelectedRange(TextRange{2, 0});
  EXPECT_TRUE(view->isCaretBlinking());
}

TEST_F(TextViewEditing, TabTypesATabAndEditsFromElsewhereEndTheUndoHistory) {
  setText(QStringLiteral("ab"));
  view->setSelectedRange(TextRange{1, 0});
  QTest::keyClick(view.get(), Qt::Key_Tab);
  // Tab goes into the text and focus stays in the view, where a plain widget would pass it to the
  // next one.
  EXPECT_EQ(text(), QStringLiteral("a\tb"));
  EXPECT_TRUE(view->hasFocus());
  ASSERT_TRUE(view->undoStack()->canUndo());
  // The storage edited directly: the steps before no longer fit the text.
  view->textStorage()->replaceCharacters(TextRange{0, 3}, QStringLiteral("x"));
  EXPECT_FALSE(view->undoStack()->canUndo());
  // The caret was at 2 after the tab. The text is now one character long, so it must come back to
  // 1.
  EXPECT_EQ(view->selectedRange(), (TextRange{1, 0}));
}

// Sets the text's first character to a letter, as a subclass's own undo
// command editing the storage directly would.
class FirstLetter : public QUndoCommand {
 public:
  FirstLetter(TextView* view, QChar letter) : m_view(view), m_letter(letter) {}
  // Each redo reads the replaced letter anew, while undo passes null so that m_old is not
  // overwritten by the letter it removes.
  void redo() override { set(m_letter, &m_old); }
  void undo() override { set(m_old, nullptr); }

 private:
  void set(QChar letter, QChar* old) {
    // A plain storage edit would empty the undo stack, as the test before shows, and this command
    // may be running from that very stack.
    m_view->editStorageKeepingUndo([&] {
      // Must be read before the replacement below. The text may not be empty, since there would be
      // no first character to take.
      if (old) *old = m_view->textStorage()->text(TextRange{0, 1}).at(0);
      m_view->textStorage()->replaceCharacters(TextRange{0, 1}, QString(letter));
    });
  }
  // Not owned: the view must outlive the command.
  TextView* m_view;
  QChar m_letter;
  QChar m_old;
};

TEST_F(TextViewEditing, OwnStorageEditsKeepUndoAndJoinTheEditJustMade) {
  setText(QStringLiteral("ab\n"));
  view->setSelectedRange(TextRange{2, 0});
  QTest::keyClicks(view.get(), QStringLiteral("c"));
  // Pushes no step of its own: the letter change joins the typed "c", so the count stays 1 and a
  // single undo takes back both.
  view->joinLastEdit(std::make_unique<FirstLetter>(view.get(), QLatin1Char('X')));
  EXPECT_EQ(text(), QStringLiteral("Xbc\n"));
  ASSERT_EQ(view->undoStack()->count(), 1);
  view->undoStack()->undo();
  EXPECT_EQ(text(), QStringLiteral("ab\n"));
  view->undoStack()->redo();
  EXPECT_EQ(text(), QStringLiteral("Xbc\n"));
  // After an undo the edit is no longer the last one: its own step.
  view->undoStack()->undo();
  view->joinLastEdit(std::make_unique<FirstLetter>(view.get(), QLatin1Char('Y')));
  EXPECT_EQ(text(), QStringLiteral("Yb\n"));
  // Adding a step after an undo discards the undone one, so the stack holds one step and not two.
  EXPECT_EQ(view->undoStack()->count(), 1);
  view->undoStack()->undo();
  EXPECT_EQ(text(), QStringLiteral("ab\n"));
}

}  // namespace

namespace {

// A subclass keeps selections inside the first line and turns backward
// delete at a line start into a no-op.
class GuardedView : public TextView {
 public:
  int changes = 0;
  void deleteBackward() override {
    const qsizetype caret = caretPosition();
    // Only an empty selection is guarded, so a selected line break can still be deleted. The test
    // for caret > 0 keeps caret - 1 from going below zero.
    if (selectedRange().isEmpty() && caret > 0 &&
        textStorage()->text(TextRange{caret - 1, 1}) == QStringLiteral("\n"))
      return;
    TextView::deleteBackward();
  }

 protected:
  TextRange adjustedSelection(TextRange proposed, bool) override {
    // In "line\nnext" the second line starts at 5. The end is limited first and the start then to
    // the end, so the length cannot be negative: {2, 6} becomes {2, 3} and {7, 0} becomes {5, 0}.
    const qsizetype end = std::min<qsizetype>(proposed.end(), 5);
    const qsizetype start = std::min(proposed.location, end);
    return TextRange{start, end - start};
  }
  void didChangeText() override {
    // Counts only changes that were made; the refused Backspace below must leave it at 0.
    ++changes;
    TextView::didChangeText();
  }
};

TEST(TextViewSubclass, SelectionAndDeleteHooksDecide) {
  GuardedView view;
  view.textStorage()->setAttributedString(platform::AttributedString(QStringLiteral("line\nnext")));
  view.setSelectedRange(TextRange{2, 6});
  EXPECT_EQ(view.selectedRange(), (TextRange{2, 3}));
  view.setSelectedRange(TextRange{7, 0});
  EXPECT_EQ(view.selectedRange(), (TextRange{5, 0}));
  // The caret was moved to 5, right after the line feed, so deleteBackward returns early. From 4
  // the same key removes the "e" and counts one change.
  QTest::keyClick(&view, Qt::Key_Backspace);
  EXPECT_EQ(view.textStorage()->attributedString().string(), QStringLiteral("line\nnext"));
  EXPECT_EQ(view.changes, 0);
  view.setSelectedRange(TextRange{4, 0});
  QTest::keyClick(&view, Qt::Key_Backspace);
  EXPECT_EQ(view.textStorage()->attributedString().string(), QStringLiteral("lin\nnext"));
  EXPECT_EQ(view.changes, 1);
}

}  // namespace
