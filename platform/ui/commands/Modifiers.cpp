#include "platform/ui/commands/Modifiers.h"

#include <QGuiApplication>

namespace platform::ui {

bool isOptionHeld(Qt::KeyboardModifiers modifiers) { return modifiers.testFlag(Qt::AltModifier); }

bool isCommandHeld(Qt::KeyboardModifiers modifiers) { return modifiers.testFlag(Qt::ControlModifier); }

Qt::KeyboardModifiers currentModifiers() { return QGuiApplication::queryKeyboardModifiers(); }

}  // namespace platform::ui
