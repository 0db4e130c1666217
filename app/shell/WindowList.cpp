/*
 * Collects the application's titled windows for a menu and brings a chosen one forward. items()
 * filters Qt's top-level widgets, names each through titleOf() and sorts by those names. The
 * result is a snapshot: an item's title stays as it was read, while its window pointer turns null
 * once the window is destroyed.
 */
#include "app/shell/WindowList.h"

#include "app/welcome/WelcomeWindow.h"

#include <QApplication>
#include <QCollator>

#include <algorithm>
#include <functional>

namespace vantry::app {

QString WindowList::titleOf(const QWidget& window) {
  const QString raw = window.windowTitle();
  const QLatin1String mark("[*]");
  QString title;
  title.reserve(raw.size());
  // "[*][*]" is a literal "[*]"; a lone one is the change mark's place.
  for (qsizetype at = 0; at < raw.size();) {
    const QStringView rest = QStringView(raw).sliced(at);
    // The pair is tested before the lone mark, or "[*][*]" would vanish as two placeholders:
    // "a[*][*]b[*]" becomes "a[*]b".
    if (rest.startsWith(mark) && rest.sliced(mark.size()).startsWith(mark)) {
      title += mark;
      at += 2 * mark.size();
    } else if (rest.startsWith(mark)) {
      at += mark.size();
    } else {
      title += raw.at(at++);
    }
  }
  return title.trimmed();
}

std::vector<WindowList::Item> WindowList::items() {
  std::vector<Item> listed;
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (widget->windowType() != Qt::Window || !widget->isVisible()) continue;
    if (qobject_cast<WelcomeWindow*>(widget)) continue;
    const QString title = titleOf(*widget);
    if (title.isEmpty()) continue;
    listed.push_back({widget, title});
  }
  QCollator collator;
  collator.setCaseSensitivity(Qt::CaseInsensitive);
  // Digits compare by value, so "Merge 2" comes before "Merge 10".
  collator.setNumericMode(true);
  // Windows of one title keep an order of their own from one showing to the
  // next.
  std::stable_sort(listed.begin(), listed.end(), [&collator](const Item& left, const Item& right) {
    const int order = collator.compare(left.title, right.title);
    // Equal titles fall back to the widget's address; std::less orders unrelated pointers, which a
    // plain < does not promise.
    return order != 0 ? order < 0 : std::less<QWidget*>()(left.window.data(), right.window.data());
  });
  return listed;
}

void WindowList::bringToFront(QWidget* window) {
  if (!window) return;
  // Clears the minimised bit alone, so a maximised window comes back maximised.
  if (window->isMinimized()) window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
  window->show();
  window->raise();
  window->activateWindow();
}

}  // namespace vantry::app
