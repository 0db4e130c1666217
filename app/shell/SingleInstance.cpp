#include "app/shell/SingleInstance.h"

#include "handoff/HandoffConnection.h"
#include "platform/ui/Localized.h"

#include <QDir>
#include <QGuiApplication>
#include <QRegularExpression>

namespace vantry::app {

HandoffRequest SingleInstance::requestFromArguments(const QStringList& arguments, const QString& folder) {
  HandoffRequest request;
  for (const QString& argument : arguments) {
    if (argument.isEmpty()) continue;
    request.documents.append(QDir::cleanPath(QDir(folder).absoluteFilePath(argument)));
  }
  request.reopen = request.documents.isEmpty();
  request.activationToken = HandoffRequest::activationTokenOfThisProcess();
  request.display = displayOfThisProcess();
  return request;
}

QString SingleInstance::displayOfThisProcess() {
  return displayOf(QGuiApplication::platformName(), qEnvironmentVariable("DISPLAY"),
                   qEnvironmentVariable("WAYLAND_DISPLAY"));
}

QString SingleInstance::displayOf(const QString& platform, const QString& xDisplay,
                                  const QString& waylandDisplay) {
  if (platform == QLatin1String("xcb")) {
    // The screen number does not make it another display.
    static const QRegularExpression screen(QStringLiteral("\\.[0-9]+$"));
    const QString display = QString(xDisplay).remove(screen);
    return display.isEmpty() ? platform : QStringLiteral("xcb ") + display;
  }
  // Qt's wayland plugins ("wayland", "wayland-egl") share one display.
  if (platform.startsWith(QLatin1String("wayland")))
    return QStringLiteral("wayland ") +
           (waylandDisplay.isEmpty() ? QStringLiteral("wayland-0") : waylandDisplay);
  return platform;
}

std::optional<QString> SingleInstance::refusal(const HandoffRequest& request) {
  const QString own = displayOfThisProcess();
  if (request.display.isEmpty() || request.display == own) return std::nullopt;
  return platform::ui::L("handoff.error.otherDisplay",
                         "Vantry already runs on another display (%1) and cannot show a window on %2; "
                         "quit it there first")
      .arg(own, request.display);
}

bool SingleInstance::handToRunningInstance(const HandoffRequest& request) {
  // A listener too busy to take the connection at once still listens: a
  // second instance must not start beside it.
  if (HandoffConnection::listenerState() != HandoffConnection::ListenerState::listening) return false;
  // No application to start: one listens. The connection closes as this
  // process ends, which the running instance takes as the end of the request.
  HandoffConnection::send(std::nullopt, request);
  return true;
}

}  // namespace vantry::app
