#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace xpc {

class Connection;

// The listener of a service executable. It serves the connections that the
// application passes over the bootstrap socket it spawned the service with
// (descriptor named in VANTRY_XPC_FD); the service never listens on a path
// or port. The delegate decides on each new connection on the listener's
// queue: it sets the exported interface, resumes the connection and answers
// true to keep it. The listener holds every kept connection until it is
// invalidated.
class Listener {
 public:
  using Delegate = std::function<bool(const std::shared_ptr<Connection>& connection)>;

  static Listener& serviceListener();

  void setDelegate(Delegate delegate);

  // Serves until the application closes the bootstrap socket, then ends the
  // process with status 0. Runs the main queue (a QCoreApplication is made
  // when there is none) and never returns. Without a bootstrap socket the
  // program stops with a message.
  [[noreturn]] void resume();

 private:
  Listener() = default;
  void accept(int descriptor);

  std::mutex m_mutex;
  Delegate m_delegate;
  std::vector<std::shared_ptr<Connection>> m_connections;
};

}  // namespace xpc
