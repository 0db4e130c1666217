/*
 * Turns navigation commands and arrow keys into steps through the changes or conflicts on show.
 * Each command picks a pane, has changeNavigation work out a step from that pane's text and
 * selected entry, and hands the step to apply, which carries it out. Change steps use the pane
 * that drives scrolling, conflict steps the middle one. handleKey maps keys to these commands and
 * reports whether it used the key.
 */
#include "Keel2Kit/compare/ChangeNavigator.h"

#include "Keel2Core/compare/SegmentAttributes.h"
#include "Keel2Kit/compare/Keel2HUDView.h"
#include "Keel2Kit/compare/Keel2ViewController.h"
#include "Keel2Kit/compare/Keel2ViewControllerDelegate.h"
#include "Keel2Kit/compare/MergeSplitViewController.h"
#include "Keel2Kit/model/PaneIndex.h"
#include "Keel2Kit/panes/MergeToolTextView.h"
#include "Keel2Kit/panes/MergeToolTextViewController.h"

#include <QKeyEvent>
#include <QTimer>

#include <algorithm>

namespace vantry {

ChangeNavigator::ChangeNavigator(Keel2ViewController& view) : m_view(view) {}

// False in one case only: a step without `option` in a comparison whose delegate changes files at
// the ends.
bool ChangeNavigator::wraps(bool option) const {
  const Keel2ViewControllerDelegate* delegate = m_view.delegate();
  return option || !delegate || delegate->isMerge() || !delegate->changesFilesAtEnds();
}

void ChangeNavigator::nextChange(bool option) {
  MergeToolTextViewController* driver = m_view.scrollDriver().driver;
  // Without a driver there is no text to step through: a plain step asks for the next file at
  // once, and one with `option` does nothing.
  if (!driver) {
    if (!option)
      apply(*m_view.pane(MergePane::left),
            {std::nullopt, changeNavigation::Loop::none, changeNavigation::FileChange::next});
    return;
  }
  MergeToolTextView* view = driver->textView();
  apply(*driver,
        changeNavigation::nextChange(changeNavigation::Segments(&view->textStorage()->attributedString()),
                                     view->selectedEntryIndex(), wraps(option)));
}

void ChangeNavigator::previousChange(bool option) {
  MergeToolTextViewController* driver = m_view.scrollDriver().driver;
  // As in nextChange, but towards the previous file.
  if (!driver) {
    if (!option)
      apply(*m_view.pane(MergePane::left),
            {std::nullopt, changeNavigation::Loop::none, changeNavigation::FileChange::previous});
    return;
  }
  MergeToolTextView* view = driver->textView();
  apply(*driver,
        changeNavigation::previousChange(changeNavigation::Segments(&view->textStorage()->attributedString()),
                                         view->selectedEntryIndex(), wraps(option)));
}

void ChangeNavigator::nextConflict() {
  MergeToolTextViewController* middle = m_view.pane(MergePane::middle);
  // With no middle pane the command does nothing.
  if (!middle) return;
  MergeToolTextView* view = middle->textView();
  apply(*middle,
        changeNavigation::nextConflict(changeNavigation::Segments(&view->textStorage()->attributedString()),
                                       view->selectedEntryIndex()));
}

void ChangeNavigator::previousConflict() {
  MergeToolTextViewController* middle = m_view.pane(MergePane::middle);
  if (!middle) return;
  MergeToolTextView* view = middle->textView();
  apply(*middle, changeNavigation::previousConflict(
                     changeNavigation::Segments(&view->textStorage()->attributedString()),
                     view->selectedEntryIndex()));
}

// The parts of a step are independent: it may report a loop, ask for another file, select a run,
// or combine these. `pane` is used only when there is something to select.
void ChangeNavigator::apply(MergeToolTextViewController& pane, const changeNavigation::Step& step) {
  if (step.loop != changeNavigation::Loop::none) {
    m_view.hud()->state().show(step.loop == changeNavigation::Loop::toTop ? HUDState::Type::loopToTop
                                                                          : HUDState::Type::loopToBottom);
    Q_EMIT didLoop(step.loop);
  }
  if (step.fileChange != changeNavigation::FileChange::none) {
    // After the step has returned, and only while the host is still there.
    const bool next = step.fileChange == changeNavigation::FileChange::next;
    // Passing `this` as context drops the call if the navigator is destroyed first. The delegate
    // is read again when the call runs, and `next` is copied because `step` is only a reference.
    QTimer::singleShot(0, this, [this, next] {
      Keel2ViewControllerDelegate* delegate = m_view.delegate();
      if (!delegate) return;
      next ? delegate->goToNextFile() : delegate->goToPreviousFile();
    });
  }
  if (!step.selected) return;
  MergeToolTextView* view = pane.textView();
  const std::optional<platform::TextRange> run =
      rangeOfSegmentIndex(view->textStorage()->attributedString(), *step.selected);
  // The text may hold no run with that number; then neither selection nor scroll position changes.
  if (!run) return;
  if (view->isEditable()) {
    // The caret goes in front of the run's last character, so it stays inside the run: {10, 5}
    // gives 14, where 15 would already belong to what follows. The max keeps an empty run at 0
    // from giving -1.
    view->setSelectedRange({std::max<qsizetype>(run->end() - 1, 0), 0});
  } else {
    m_view.mergeSplitViewController()->applySelectedEntry(*step.selected);
  }
  view->revealChange(*run);
}

bool ChangeNavigator::handleKey(QKeyEvent* event) {
  const bool down = event->key() == Qt::Key_Down;
  if (!down && event->key() != Qt::Key_Up) return false;
  // Arrow keys can carry the keypad flag, which would make the exact comparisons below fail. Other
  // combinations, such as Control with Shift, match none of them and return false.
  const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
  if (modifiers == Qt::ControlModifier) {
    // The conflict steps; a comparison has none to step to, and the caret
    // does not jump to the end either.
    down ? nextConflict() : previousConflict();
    return true;
  }
  if (modifiers == Qt::AltModifier) {
    // Passing true makes wraps() true whatever the delegate says.
    down ? nextChange(true) : previousChange(true);
    return true;
  }
  // Plain arrows step through the changes of a comparison and move the
  // caret in a merge.
  const Keel2ViewControllerDelegate* delegate = m_view.delegate();
  // Returning false leaves the key to the caller, which is how the caret still moves in a merge.
  if (modifiers != Qt::NoModifier || !delegate || delegate->isMerge()) return false;
  down ? nextChange(false) : previousChange(false);
  return true;
}

}  // namespace vantry
