// A service for the connection tests: answers "echo:" with its arguments,
// "processIdentifier" with its process id, and a one-way "ping:" with a
// one-way "pong:" carrying the same arguments; "neverReply:" drops its reply.
// With VANTRY_ECHO_STUCK_MAIN set, its main thread never returns to its loop,
// as in a read that does not end.
#include "platform/xpc/Connection.h"
#include "platform/xpc/Interface.h"
#include "platform/xpc/Listener.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <unistd.h>

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  xpc::Listener& listener = xpc::Listener::serviceListener();
  listener.setDelegate([](const std::shared_ptr<xpc::Connection>& connection) {
    auto interface = std::make_shared<xpc::Interface>();
    std::weak_ptr<xpc::Connection> weak = connection;
    interface->addMethod(QStringLiteral("echo:"),
                         [](const xpc::Object& arguments, const xpc::Reply& reply) { reply(arguments); });
    interface->addMethod(
        QStringLiteral("processIdentifier"),
        [](const xpc::Object&, const xpc::Reply& reply) { reply(xpc::Object::createInt64(::getpid())); });
    interface->addMethod(QStringLiteral("ping:"), [weak](const xpc::Object& arguments, const xpc::Reply&) {
      if (auto peer = weak.lock()) peer->send(QStringLiteral("pong:"), arguments);
    });
    interface->addMethod(QStringLiteral("neverReply:"), [](const xpc::Object&, const xpc::Reply&) {});
    connection->setExportedInterface(interface);
    connection->resume();
    return true;
  });
  if (qEnvironmentVariableIsSet("VANTRY_ECHO_STUCK_MAIN")) {
    // Posted before the listener starts, so it runs before anything the
    // listener posts.
    QMetaObject::invokeMethod(
        &application,
        [] {
          for (;;) ::pause();
        },
        Qt::QueuedConnection);
  }
  listener.resume();
}
