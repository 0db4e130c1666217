// The service of the XPC round-trip benchmark: answers "echo:" with its
// arguments.
#include "platform/xpc/Connection.h"
#include "platform/xpc/Interface.h"
#include "platform/xpc/Listener.h"

#include <QCoreApplication>

// The handler passes the arguments object straight back, so a round trip carries no work of the
// service's own. The delegate is set before the listener is resumed, and the exported interface
// before the connection is.
int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  xpc::Listener& listener = xpc::Listener::serviceListener();
  listener.setDelegate([](const std::shared_ptr<xpc::Connection>& connection) {
    auto interface = std::make_shared<xpc::Interface>();
    interface->addMethod(QStringLiteral("echo:"),
                         [](const xpc::Object& arguments, const xpc::Reply& reply) { reply(arguments); });
    connection->setExportedInterface(interface);
    connection->resume();
    return true;
  });
  listener.resume();
}
