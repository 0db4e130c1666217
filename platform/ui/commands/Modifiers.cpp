#include "platform/ui/commands/Modifiers.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

namespace platform::ui {

bool isOptionHeld(Qt::KeyboardModifiers modifiers) { return modifiers.testFlag(Qt::AltModifier); }

bool isCommandHeld(Qt::KeyboardModifiers modifiers) { return modifiers.testFlag(Qt::ControlModifier); }

Qt::KeyboardModifiers currentModifiers() { return QGuiApplication::queryKeyboardModifiers(); }

std::optional<bool> optionKeyAfter(const QObject* watched, const QEvent* event, const QWidget* window) {
  if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease) return std::nullopt;
  const auto* key = static_cast<const QKeyEvent*>(event);
  const int code = key->key();
  if (key->isAutoRepeat() ||
      (code != Qt::Key_Alt && code != Qt::Key_Shift && code != Qt::Key_Control && code != Qt::Key_Meta))
    return std::nullopt;
  // A key event goes up from the focus widget to the window.
  const QWidget* receiver = QApplication::focusWidget() ? QApplication::focusWidget() : window;
  const auto* widget = qobject_cast<const QWidget*>(watched);
  if (widget != receiver || widget->window() != window) return std::nullopt;
  // The event's modifiers are those before its own key changed them (and
  // the window system's state may not have caught up yet): the option
  // key's own press or release says the rest.
  return code == Qt::Key_Alt ? event->type() == QEvent::KeyPress : isOptionHeld(key->modifiers());
}

}  // namespace platform::ui
