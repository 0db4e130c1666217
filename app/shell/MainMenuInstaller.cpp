#include "app/shell/MainMenuInstaller.h"

#include "app/shell/MainMenu.h"
#include "platform/ui/commands/CommandRouter.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

namespace vantry::app {

MainMenuInstaller::MainMenuInstaller(QObject* parent) : QObject(parent) { qApp->installEventFilter(this); }

bool MainMenuInstaller::eventFilter(QObject* watched, QEvent* event) {
  // Sent before the window is mapped, so that it shows with its bar.
  if (event->type() != QEvent::Show || !watched->isWidgetType()) return false;
  auto* widget = static_cast<QWidget*>(watched);
  if (widget->isWindow() && platform::ui::CommandRouter::windowResponder(widget)) MainMenu::install(widget);
  return false;
}

}  // namespace vantry::app
