/*
 * Filters the events of the whole application for one key press and sends its command through the
 * router, starting from the widget that received the key. The router's answer decides whether the
 * event stops here or travels on.
 */
#include "app/shell/ApplicationKeyEquivalent.h"

#include "platform/ui/commands/CommandRouter.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

namespace vantry::app {

ApplicationKeyEquivalent::ApplicationKeyEquivalent(const QKeySequence& key, const QString& command,
                                                   QObject* parent)
    : QObject(parent), m_key(key), m_command(command) {
  qApp->installEventFilter(this);
}

bool ApplicationKeyEquivalent::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress) return false;
  auto* widget = qobject_cast<QWidget*>(watched);
  // Key presses also pass through window objects that are not widgets; those are left to go on.
  if (!widget) return false;
  const auto* key = static_cast<const QKeyEvent*>(event);
  // Without the keypad flag, a keypad key matches the same key on the main block.
  const QKeySequence pressed(QKeyCombination(key->modifiers() & ~Qt::KeypadModifier, Qt::Key(key->key())));
  if (pressed != m_key) return false;
  // Taken where it first arrives, so that it reaches no parent again.
  return platform::ui::CommandRouter::shared().send({m_command, {}, key->modifiers()}, widget);
}

}  // namespace vantry::app
