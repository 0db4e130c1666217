/*
 * Gives each connection a `Pathwarden` of its own, exported before the connection is resumed, and
 * turns none away.
 */
#include "services/file-status/ServiceDelegate.h"

#include "services/file-status/Pathwarden.h"

namespace vantry {

bool ServiceDelegate::shouldAcceptNewConnection(const std::shared_ptr<xpc::Connection>& connection) {
  connection->setExportedInterface(PathwardenProtocol::exportedInterface(std::make_shared<Pathwarden>()));
  connection->resume();
  return true;
}

}  // namespace vantry
