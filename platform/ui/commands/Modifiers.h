#pragma once

#include <Qt>

#include <optional>

class QEvent;
class QObject;
class QWidget;

namespace platform::ui {

// The platform's command key is Ctrl and its option key is Alt. Both
// pictures that change while a key is held and clicks that read it ask
// these predicates, so the two never disagree. Caps Lock is no modifier
// and never changes the answer.
bool isOptionHeld(Qt::KeyboardModifiers modifiers);
bool isCommandHeld(Qt::KeyboardModifiers modifiers);

// The modifiers held now, read from the window system outside the event
// stream.
Qt::KeyboardModifiers currentModifiers();

// For a window that follows the option key while it has the keyboard, fed
// every event of the application (modifier keys go to the focus widget,
// not to the window): whether the option key is held after `event`, when it
// is a modifier key's press or release that starts in `window`; none for
// every other event. Each key counts once, where it starts, and repeats
// never count.
std::optional<bool> optionKeyAfter(const QObject* watched, const QEvent* event, const QWidget* window);

}  // namespace platform::ui
