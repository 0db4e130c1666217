#pragma once

#include <QString>

#include <functional>

class QWindow;

namespace vantry::app {

// Brings a window to the front with the token a desktop's launcher gave:
// Wayland's activation, asked for on Qt's own connection to the compositor.
// The token is handed over directly: putting it in the environment, where
// Qt's plugin would also look, could move the environment's table under
// another thread that reads it. Main thread only.
class WindowActivation {
 public:
  // The way a window is brought forward with a token; false when it could
  // not be.
  using Activate = std::function<bool(QWindow& window, const QString& token)>;

  // False with an empty token, outside a Wayland session, with a compositor
  // that offers no activation or a window that has no surface yet.
  static bool activate(QWindow& window, const QString& token);
};

}  // namespace vantry::app
