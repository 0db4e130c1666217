#pragma once

#include "platform/Allocator.h"
#include "platform/xpc/Listener.h"

#include <QCoreApplication>

#include <functional>
#include <memory>

namespace xpc {

// The main function of a service executable: connections are accepted
// through a `Delegate` (`shouldAcceptNewConnection`), `prepare` runs before
// the first message is read, and the call does not return: the process ends
// when the application lets go of it.
template <class Delegate>
int serviceMain(int argc, char** argv, const std::function<void()>& prepare = {}) {
  platform::limitAllocatorArenas();
  QCoreApplication application(argc, argv);
  static Delegate delegate;
  Listener& listener = Listener::serviceListener();
  listener.setDelegate([](const std::shared_ptr<Connection>& connection) {
    return delegate.shouldAcceptNewConnection(connection);
  });
  if (prepare) prepare();
  listener.resume();
  return 0;
}

}  // namespace xpc
