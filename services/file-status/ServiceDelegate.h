#pragma once

#include "platform/xpc/Connection.h"

#include <memory>

namespace vantry {

// Decides on each connection the file-status service receives. Every
// connection comes over the socket the application spawned the service
// with, so each is accepted; libgit2 keeps its default options here.
class ServiceDelegate {
 public:
  // Exports a new `Pathwarden` on the connection and resumes it.
  bool shouldAcceptNewConnection(const std::shared_ptr<xpc::Connection>& connection);
};

}  // namespace vantry
