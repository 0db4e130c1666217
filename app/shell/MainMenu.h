#pragma once

#include <QAction>
#include <QKeySequence>
#include <QString>

#include <vector>

class QMenuBar;
class QWidget;

namespace vantry::app {

// The application's menus: one table of every item, from which each window
// gets a menu bar of its own. An item sends its command along the chain of
// its window's focus widget, which validates it (enabled, checked, title)
// before the menu shows, as its key is matched and as the focus or the
// active window changes (the items are read unopened); the bar is the one place
// that gives a command its key. The command key is Ctrl and the option key
// Alt. The Window menu ends with the open windows (WindowList), listed as
// it opens and as the active window changes. Main thread only.
class MainMenu {
 public:
  enum class Menu { file, edit, view, merge, go, repository, window, help, debug };

  struct Entry {
    Menu menu;
    const char* titleKey;  // localised with `title` as its English default
    const char* title;
    QString command;  // empty: a separator
    QKeySequence shortcut;
    QAction::MenuRole role = QAction::NoRole;
  };

  // In menu order, and within a menu in item order.
  static const std::vector<Entry>& entries();
  static const std::vector<Menu>& menus();
  static QString title(Menu menu);
  // The debug menu's items accept their commands and do nothing; the menu
  // stays hidden and its items never match a key.
  static bool isHidden(Menu menu) { return menu == Menu::debug; }

  // Gives `window` (a main window, or a window with a layout) its menu bar,
  // owned by the window; the one it has when it has one already. Null for a
  // window that cannot hold one.
  static QMenuBar* install(QWidget* window);
  static QMenuBar* menuBar(const QWidget* window);
};

}  // namespace vantry::app
