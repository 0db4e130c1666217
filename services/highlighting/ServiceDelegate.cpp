#include "services/highlighting/ServiceDelegate.h"

#include "Highlighter/Highlighter.h"
#include "platform/Allocator.h"
#include "platform/DispatchQueue.h"
#include "services/highlighting/Chromawell.h"

namespace vantry {

bool ServiceDelegate::shouldAcceptNewConnection(const std::shared_ptr<xpc::Connection>& connection) {
  auto exported = std::make_shared<Chromawell>(connection);
  connection->setExportedInterface(ChromawellProtocol::exportedInterface(exported));
  connection->resume();
  // The interpreter comes up now, not at the first request: a client that
  // starts the service ahead of its texts finds it ready. Requests run on
  // the same queue, after it.
  platform::DispatchQueue::main().async([] {
    Highlighter::shared().prepare();
    // Starting the interpreter and compiling the lexers' tables frees some
    // megabytes of the heap, which would otherwise stay through the first
    // texts' lexing, until that run lets go of its own.
    platform::returnFreedMemoryToSystem();
  });
  return true;
}

}  // namespace vantry
