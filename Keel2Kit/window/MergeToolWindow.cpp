#include "Keel2Kit/window/MergeToolWindow.h"

#include "Keel2Kit/compare/Keel2ViewController.h"
#include "platform/ui/commands/Modifiers.h"

#include <QApplication>

namespace vantry {

MergeToolWindow::MergeToolWindow(QWidget* parent) : QMainWindow(parent) {
  // Modifier keys go to the focus widget, not to the window: they are seen
  // on their way to any widget of this window.
  qApp->installEventFilter(this);
}

MergeToolWindow::~MergeToolWindow() { qApp->removeEventFilter(this); }

Keel2ViewController* MergeToolWindow::keel2ViewController() const {
  return qobject_cast<Keel2ViewController*>(centralWidget());
}

bool MergeToolWindow::event(QEvent* event) {
  // A key released while another window or a modal dialog had the keyboard
  // never reached this window: ask the keyboard itself.
  if (event->type() == QEvent::WindowActivate || event->type() == QEvent::WindowUnblocked)
    m_isOptionKeyPressed.send(platform::ui::isOptionHeld(platform::ui::currentModifiers()));
  return QMainWindow::event(event);
}

bool MergeToolWindow::eventFilter(QObject* watched, QEvent* event) {
  if (const std::optional<bool> held = platform::ui::optionKeyAfter(watched, event, this))
    m_isOptionKeyPressed.send(*held);
  return QMainWindow::eventFilter(watched, event);
}

}  // namespace vantry
