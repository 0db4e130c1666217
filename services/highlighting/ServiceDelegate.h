#pragma once

#include "platform/xpc/Connection.h"

#include <memory>

namespace vantry {

// Decides on each connection the listener receives. Every connection comes
// over the socket the application spawned the service with, so each is
// accepted.
class ServiceDelegate {
 public:
  // Exports a new `Chromawell` on the connection, resumes it and starts
  // the interpreter.
  bool shouldAcceptNewConnection(const std::shared_ptr<xpc::Connection>& connection);
};

}  // namespace vantry
