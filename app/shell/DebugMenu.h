#pragma once

#include <QString>

#include <vector>

namespace platform::ui {
class CommandTable;
}

namespace vantry::app {

// The developer menu: its items stay hidden (MainMenu keeps the menu out of
// sight and away from every key), and each of its commands is accepted and
// does nothing, so that sending one changes no file, repository, setting or
// window.
class DebugMenu {
 public:
  struct Item {
    QString command;
    const char* titleKey;
    const char* title;
  };
  static const std::vector<Item>& items();

  // Adds the inert commands to `table`, the application delegate's.
  static void addCommands(platform::ui::CommandTable& table);
};

}  // namespace vantry::app
