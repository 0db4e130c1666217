/*
 * Ties two command names to FontManager's size steps. The handlers capture nothing and pass on the
 * command's own modifiers, so one entry serves both step sizes.
 */
#include "themes/FontSizeCommands.h"

#include "platform/ui/commands/Responder.h"
#include "themes/FontManager.h"

namespace vantry {

void addFontSizeCommands(platform::ui::CommandTable& table) {
  table.add(QStringLiteral("increaseFontSize"),
            [](const platform::ui::Command& command) { FontManager::increaseFontSize(command.modifiers); });
  table.add(QStringLiteral("decreaseFontSize"),
            [](const platform::ui::Command& command) { FontManager::decreaseFontSize(command.modifiers); });
}

}  // namespace vantry
