#pragma once

#include "handoff/HandoffRequest.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace vantry::app {

// Keeps the application to one process per user: a start that finds an
// instance listening on the hand-off socket passes its arguments on.
class SingleInstance {
 public:
  // Every argument is a path, relative ones taken from `folder`. Links are
  // never taken from the command line: they reach the application only
  // through the hand-off socket, from the tool. A start with no path asks
  // for the application's windows (a reopen).
  // The request names this process's display (see displayOfThisProcess).
  static HandoffRequest requestFromArguments(const QStringList& arguments, const QString& folder);

  // Where this process shows its windows: Qt's platform and, for X and
  // Wayland, the display it connects to (":0.0" read as ":0"), as "xcb :0".
  // Once the application object exists.
  static QString displayOfThisProcess();
  // The same for Qt's `platform` and the values of DISPLAY and
  // WAYLAND_DISPLAY (empty when unset).
  static QString displayOf(const QString& platform, const QString& xDisplay, const QString& waylandDisplay);

  // Why the running instance cannot show what a start asks for, or nothing:
  // a start on another display would see no window.
  static std::optional<QString> refusal(const HandoffRequest& request);

  // True when an instance listens and accepted `request`; false when none
  // listens. Throws HandoffError when one listens but refuses.
  static bool handToRunningInstance(const HandoffRequest& request);
};

}  // namespace vantry::app
