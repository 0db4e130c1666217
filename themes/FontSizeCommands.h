#pragma once

namespace platform::ui {
class CommandTable;
}

namespace vantry {

// Adds "increaseFontSize" and "decreaseFontSize" to `table`: the application
// delegate's commands at the end of the command chain, so that menu items
// reach them from any window. The modifiers held when the command was sent
// choose the step.
void addFontSizeCommands(platform::ui::CommandTable& table);

}  // namespace vantry
