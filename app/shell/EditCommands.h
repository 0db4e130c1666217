#pragma once

namespace platform::ui {
class CommandTable;
}

namespace vantry::app {

// Adds the edit commands of applicationCommands (undo, redo, cut, copy,
// paste, select all, find) to `table`, the application delegate's: each acts
// on the focus widget when it is a text view or a text field, and is
// disabled (its key going on to the widget) for any other focus or when the
// edit cannot be made. Undo and redo are titled after the step they take.
void addEditCommands(platform::ui::CommandTable& table);

}  // namespace vantry::app
