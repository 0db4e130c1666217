// A service for the connection tests: answers "echo:" with its arguments,
// "processIdentifier" with its process id, and a one-way "ping:" with a
// one-way "pong:" carrying the same arguments; "neverReply:" drops its reply.
// With VANTRY_ECHO_STUCK_MAIN set, its main thread never returns to its loop,
// as in a read that does not end. With VANTRY_ECHO_GATE naming a FIFO, it
// takes no connection before a byte was written there (or its writer closed
// it): a service that starts as slowly as its test wants.
#include "platform/xpc/Connection.h"
#include "platform/xpc/Interface.h"
#include "platform/xpc/Listener.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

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
  if (const QByteArray gate = qgetenv("VANTRY_ECHO_GATE"); !gate.isEmpty()) {
    const int fifo = ::open(gate.constData(), O_RDONLY | O_CLOEXEC);
    char byte = 0;
    while (fifo >= 0 && ::read(fifo, &byte, 1) < 0 && errno == EINTR) {
    }
    if (fifo >= 0) ::close(fifo);
  }
  listener.resume();
}
