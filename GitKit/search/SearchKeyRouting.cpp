/*
 * Decides for each event whether it goes on to its widget or is consumed for commit search. A
 * visible results menu is served first, then a key that can start a search, then Up and Down in a
 * focused search field, so an earlier step can end the routing before a later one sees the event.
 * Nothing is remembered here between events: menu, field and focus are read anew each time.
 */
#include "GitKit/search/SearchKeyRouting.h"

#include "GitKit/search/SearchField.h"
#include "GitKit/search/SearchMenuWindow.h"
#include "GitKit/search/SearchOwner.h"
#include "platform/ui/text/TextView.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace vantry {

namespace {

// The keypad flag is left out, so an arrow key that carries it still counts as unmodified.
constexpr Qt::KeyboardModifiers kAnyModifier =
    Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
// Shift is left out: a capital letter types through.
constexpr Qt::KeyboardModifiers kCommandModifiers = Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;

bool isClick(const QEvent& event) {
  return event.type() == QEvent::MouseButtonPress || event.type() == QEvent::MouseButtonRelease ||
         event.type() == QEvent::MouseButtonDblClick;
}

bool isClickOfLeftOrRight(const QEvent& event) {
  if (!isClick(event)) return false;
  // The cast is valid only after the check above, since Qt sends these types as QMouseEvent.
  const Qt::MouseButton button = static_cast<const QMouseEvent&>(event).button();
  return button == Qt::LeftButton || button == Qt::RightButton;
}

// An editable text keeps its keys; a read-only one (the diff text) does not.
bool isEditableText(const QWidget* widget) {
  if (const auto* line = qobject_cast<const QLineEdit*>(widget)) return !line->isReadOnly();
  if (const auto* text = qobject_cast<const QTextEdit*>(widget)) return !text->isReadOnly();
  if (const auto* plain = qobject_cast<const QPlainTextEdit*>(widget)) return !plain->isReadOnly();
  if (const auto* view = qobject_cast<const platform::ui::TextView*>(widget)) return view->isEditable();
  return false;
}

}  // namespace

// Symbols, spaces and control characters answer false: '#' is punctuation and passes, '+' is a
// math symbol and does not.
bool SearchKeyRouting::isTypeThroughCharacter(char32_t character) {
  switch (QChar::category(character)) {
    case QChar::Letter_Uppercase:
    case QChar::Letter_Lowercase:
    case QChar::Letter_Titlecase:
    case QChar::Letter_Modifier:
    case QChar::Letter_Other:
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
    case QChar::Number_DecimalDigit:
    case QChar::Number_Letter:
    case QChar::Number_Other:
    case QChar::Punctuation_Connector:
    case QChar::Punctuation_Dash:
    case QChar::Punctuation_Open:
    case QChar::Punctuation_Close:
    case QChar::Punctuation_InitialQuote:
    case QChar::Punctuation_FinalQuote:
    case QChar::Punctuation_Other:
      return true;
    default:
      return false;
  }
}

bool SearchKeyRouting::typesThrough(const SearchOwner& owner, QWidget* window, const QKeyEvent& event) {
  if (event.type() != QEvent::KeyPress) return false;
  if (owner.repositoryDiffContext() != DiffContext::commit) return false;
  if (event.modifiers() & kCommandModifiers) return false;
  // Code points keep a surrogate pair whole; a key without text, such as F1, gives an empty list.
  const QList<uint> characters = event.text().toUcs4();
  if (characters.isEmpty() || !isTypeThroughCharacter(char32_t(characters.first()))) return false;
  QWidget* focus = QApplication::focusWidget();
  // Focus outside `window` does not hold the key back; with a null `window`, an editable focus in
  // any window does.
  if (!focus || (window && !window->isAncestorOf(focus) && focus != window)) return true;
  return !isEditableText(focus);
}

bool SearchKeyRouting::handleWindowKeyEvent(SearchOwner& owner, QWidget* window, QEvent* event) {
  const QPointer<SearchMenuWindow> menu = owner.searchMenuWindow();
  const bool menuShown = menu && menu->isVisible();
  if (menuShown) {
    if (isClickOfLeftOrRight(*event)) {
      menu->closeMenu();
      return true;
    }
    if (event->type() == QEvent::KeyPress) {
      const auto& key = static_cast<const QKeyEvent&>(*event);
      if (key.key() == Qt::Key_Escape && !(key.modifiers() & kAnyModifier)) {
        menu->closeMenu();
        return false;
      }
    }
  }
  if (event->type() != QEvent::KeyPress) return true;
  const auto& key = static_cast<const QKeyEvent&>(*event);
  if (typesThrough(owner, window, key)) {
    // The flag is up while the owner interprets this key; answering false keeps the focus widget
    // from getting it too.
    owner.setTypingThrough(true);
    owner.interpretKeyEvent(key);
    owner.setTypingThrough(false);
    return false;
  }
  // Must follow type-through, which accepts Shift: Shift+A may already have been taken, while
  // Shift+Down goes on to the widget.
  if (key.modifiers() & kAnyModifier) return true;
  SearchField* field = owner.focusedSearchField();
  if (!field) return true;
  if (key.key() == Qt::Key_Down) {
    if (menuShown && field->moveSelectionDown()) return false;
  } else if (key.key() == Qt::Key_Up) {
    if (field->moveSelectionUp()) return false;
  } else {
    return true;
  }
  // Only a Down or Up that moved no highlight gets here; the field may still consume it by
  // answering true.
  return !field->interceptsKeyEvent(key);
}

}  // namespace vantry
