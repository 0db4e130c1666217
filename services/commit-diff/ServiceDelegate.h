#pragma once

#include "platform/xpc/Connection.h"

#include <memory>

namespace vantry {

// Decides on each connection the commit-diff service receives. Every
// connection comes over the socket the application spawned the service
// with, so each is accepted.
class ServiceDelegate {
 public:
  // Applies the libgit2 preset, exports a new `CommitDiffHelper` holding
  // the connection, and resumes it.
  bool shouldAcceptNewConnection(const std::shared_ptr<xpc::Connection>& connection);
};

}  // namespace vantry
