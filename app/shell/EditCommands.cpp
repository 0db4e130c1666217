/*
 * Registers the editing commands in a command table as closures that work on whichever widget has
 * the focus. Each registration goes through addEdit(), which pairs an action with an item state;
 * both find the focus widget anew when they run, so no widget pointer is kept between calls. Text
 * views and single-line fields differ in how they undo and report a selection, and small helpers
 * choose between the two.
 */
#include "app/shell/EditCommands.h"

#include "app/shell/ApplicationCommands.h"
#include "platform/ui/Localized.h"
#include "platform/ui/commands/Responder.h"
#include "platform/ui/text/TextView.h"

#include <QApplication>
#include <QLineEdit>
#include <QUndoStack>

#include <functional>

namespace vantry::app {

namespace {

using platform::ui::Command;
using platform::ui::CommandItemState;
using platform::ui::TextView;

// The focus widget as one of the two kinds of text the commands edit; the
// find bar's field is a text field of its own.
struct FocusText {
  // At most one of the two is set; both are null when nothing, or another kind of widget, has the
  // focus.
  TextView* view = nullptr;
  QLineEdit* field = nullptr;
};

FocusText focusText() {
  QWidget* focus = QApplication::focusWidget();
  return {qobject_cast<TextView*>(focus), qobject_cast<QLineEdit*>(focus)};
}

// "Undo" or "Undo Typing": the step's own name after the command's.
QString stepTitle(const QString& command, const QString& step) {
  return step.isEmpty() ? command : command + QLatin1Char(' ') + step;
}

// `perform` and `enabled` run only with one of the two pointers set, so they may take a null view
// to mean a field. `title` has no such guard: it runs for any focus and must cope with both being
// null.
void addEdit(platform::ui::CommandTable& table, const QString& name,
             std::function<void(const FocusText&)> perform, std::function<bool(const FocusText&)> enabled,
             std::function<std::optional<QString>(const FocusText&)> title = {}) {
  table.add(
      name,
      [perform](const Command&) {
        const FocusText text = focusText();
        if (text.view || text.field) perform(text);
      },
      [enabled, title](const Command&, CommandItemState& state) {
        const FocusText text = focusText();
        state.enabled = (text.view || text.field) && enabled(text);
        if (title) state.title = title(text);
      });
}

// Needs one pointer set: without a view the field is dereferenced unchecked.
bool hasSelection(const FocusText& text) {
  return text.view ? !text.view->selectedRange().isEmpty() : text.field->hasSelectedText();
}

bool isEditable(const FocusText& text) {
  return text.view ? text.view->isEditable() : !text.field->isReadOnly();
}

}  // namespace

void addEditCommands(platform::ui::CommandTable& table) {
  using namespace applicationCommands;
  using platform::ui::L;
  // A view's steps lie on its QUndoStack, which can name them; a QLineEdit offers no names for its
  // own history, so a field gets the plain title.
  addEdit(
      table, kUndo,
      [](const FocusText& text) { text.view ? text.view->undoStack()->undo() : text.field->undo(); },
      [](const FocusText& text) {
        return text.view ? text.view->undoStack()->canUndo() : text.field->isUndoAvailable();
      },
      [](const FocusText& text) {
        const QString undo = L("menu.edit.undo", "Undo");
        return text.view && text.view->undoStack()->canUndo()
                   ? stepTitle(undo, text.view->undoStack()->undoText())
                   : undo;
      });
  addEdit(
      table, kRedo,
      [](const FocusText& text) { text.view ? text.view->undoStack()->redo() : text.field->redo(); },
      [](const FocusText& text) {
        return text.view ? text.view->undoStack()->canRedo() : text.field->isRedoAvailable();
      },
      [](const FocusText& text) {
        const QString redo = L("menu.edit.redo", "Redo");
        return text.view && text.view->undoStack()->canRedo()
                   ? stepTitle(redo, text.view->undoStack()->redoText())
                   : redo;
      });
  // Both tests are needed: read-only text with a selection can be copied but not cut.
  addEdit(
      table, kCut, [](const FocusText& text) { text.view ? text.view->cut() : text.field->cut(); },
      [](const FocusText& text) { return isEditable(text) && hasSelection(text); });
  addEdit(
      table, kCopy, [](const FocusText& text) { text.view ? text.view->copy() : text.field->copy(); },
      hasSelection);
  addEdit(
      table, kPaste, [](const FocusText& text) { text.view ? text.view->paste() : text.field->paste(); },
      isEditable);
  // Enabled for empty text too, since only the kind of focus counts.
  addEdit(
      table, kSelectAll,
      [](const FocusText& text) { text.view ? text.view->selectAll() : text.field->selectAll(); },
      [](const FocusText&) { return true; });
  addEdit(
      table, kFind,
      [](const FocusText& text) {
        // A focused field also passes the guard in addEdit(), hence the test for a view.
        if (text.view) text.view->showFindBar();
      },
      [](const FocusText& text) { return text.view != nullptr; });
}

}  // namespace vantry::app
