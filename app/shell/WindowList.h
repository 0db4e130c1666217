#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <vector>

namespace vantry::app {

// The windows the Window menu lists: every shown window of the application
// that has a title (the repository, comparison, merge and file-history
// windows, the preferences window), in the order of their titles. Alerts,
// panels, popups and tips are not windows of their own here, and the
// welcome window has its own item. Main thread only.
class WindowList {
 public:
  struct Item {
    QPointer<QWidget> window;
    QString title;
  };

  static std::vector<Item> items();
  // The window's title as its title bar shows it: the change mark's
  // placeholder "[*]" gone.
  static QString titleOf(const QWidget& window);
  // Shows `window` where it was (restored when minimised), raised above the
  // others and active.
  static void bringToFront(QWidget* window);
};

}  // namespace vantry::app
