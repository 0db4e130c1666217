#pragma once

#include "handoff/HandoffRequest.h"

#include <QString>
#include <QStringList>

namespace vantry::app {

// Keeps the application to one process per user: a start that finds an
// instance listening on the hand-off socket passes its arguments on.
class SingleInstance {
 public:
  // Every argument is a path, relative ones taken from `folder`. Links are
  // never taken from the command line: they reach the application only
  // through the hand-off socket, from the tool. A start with no path asks
  // for the application's windows (a reopen).
  static HandoffRequest requestFromArguments(const QStringList& arguments, const QString& folder);

  // True when an instance listens and accepted `request`; false when none
  // listens. Throws HandoffError when one listens but refuses.
  static bool handToRunningInstance(const HandoffRequest& request);
};

}  // namespace vantry::app
