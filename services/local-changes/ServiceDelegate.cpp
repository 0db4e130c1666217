/*
 * Accepts each connection with a helper of its own, and sets the exported interface and the
 * helper's way back to the connection before the connection is resumed.
 */
#include "services/local-changes/ServiceDelegate.h"

#include "services/common/LibGit2Bridge.h"
#include "services/local-changes/LocalChangesDiffHelper.h"

namespace vantry {

bool ServiceDelegate::shouldAcceptNewConnection(const std::shared_ptr<xpc::Connection>& connection) {
  LibGit2Bridge::setupForPatchGenerator();
  auto exported = std::make_shared<LocalChangesDiffHelper>();
  connection->setExportedInterface(LocalChangesDiffHelperProtocol::exportedInterface(exported));
  exported->setConnection(connection);
  connection->resume();
  return true;
}

}  // namespace vantry
