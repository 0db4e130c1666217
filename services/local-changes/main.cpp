/*
 * Runs the working-copy diff service: one static delegate, which the lambda can use without a
 * capture, takes the connections, and libgit2 is initialised before the listener resumes.
 */
#include "platform/xpc/Listener.h"
#include "services/local-changes/ServiceDelegate.h"

#include <QCoreApplication>

#include <git2.h>

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  static vantry::ServiceDelegate delegate;
  xpc::Listener& listener = xpc::Listener::serviceListener();
  listener.setDelegate([](const std::shared_ptr<xpc::Connection>& connection) {
    return delegate.shouldAcceptNewConnection(connection);
  });
  // Never shut down: the process ends without returning from resume().
  git_libgit2_init();
  listener.resume();
}
