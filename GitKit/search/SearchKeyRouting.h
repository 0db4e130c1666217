#pragma once

class QEvent;
class QKeyEvent;
class QWidget;

namespace vantry {

class SearchOwner;

// The keyboard and mouse routing of a window that hosts a commit search
// field. The window passes every event bound for one of its widgets
// through it before the event is delivered (an application event filter
// does: Qt sends keys to the focus widget, not to the window) and drops
// the event when it answers false:
// - a click (press or release) closes the results menu and still goes on;
//   Escape without modifiers closes it and is consumed;
// - while the field is edited, Down moves the menu's highlight, and Up does
//   when a row is highlighted, both consumed; otherwise they move the caret;
// - letters, digits and punctuation typed (Shift allowed) while the history
//   of commits is shown and no editable text has the focus are handed to
//   the window as text for the search field.
// Ctrl is the command key, Alt the option key, Meta the control key. Main
// thread only.
class SearchKeyRouting {
 public:
  // `window` is the owner's window; true: deliver the event as usual.
  static bool handleWindowKeyEvent(SearchOwner& owner, QWidget* window, QEvent* event);
  static bool typesThrough(const SearchOwner& owner, QWidget* window, const QKeyEvent& event);
  // Letters, marks and digits, and punctuation: what starts a search.
  static bool isTypeThroughCharacter(char32_t character);
};

}  // namespace vantry
