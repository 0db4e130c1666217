#include "platform/xpc/Listener.h"
#include "services/highlighting/ServiceDelegate.h"

#include <QCoreApplication>

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  static vantry::ServiceDelegate delegate;
  xpc::Listener& listener = xpc::Listener::serviceListener();
  listener.setDelegate([](const std::shared_ptr<xpc::Connection>& connection) {
    return delegate.shouldAcceptNewConnection(connection);
  });
  listener.resume();
}
