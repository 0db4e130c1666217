#include "services/highlighting/ServiceDelegate.h"

#include "services/highlighting/Chromawell.h"

namespace vantry {

bool ServiceDelegate::shouldAcceptNewConnection(const std::shared_ptr<xpc::Connection>& connection) {
  auto exported = std::make_shared<Chromawell>(connection);
  connection->setExportedInterface(ChromawellProtocol::exportedInterface(exported));
  connection->resume();
  return true;
}

}  // namespace vantry
