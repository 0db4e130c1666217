#pragma once

#include <Qt>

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

}  // namespace platform::ui
