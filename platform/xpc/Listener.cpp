#include "platform/xpc/Listener.h"

#include "platform/DispatchQueue.h"
#include "platform/xpc/Connection.h"
#include "platform/xpc/FrameSocket.h"

#include <QCoreApplication>
#include <QString>

#include <sys/socket.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace xpc {

namespace {

// How long the main loop has to end once the application let go; shorter
// than the grace the application gives before it kills the process.
constexpr auto kExitGrace = std::chrono::seconds(1);

}  // namespace

Listener& Listener::serviceListener() {
  static Listener* listener = new Listener();
  return *listener;
}

void Listener::setDelegate(Delegate delegate) {
  std::lock_guard lock(m_mutex);
  m_delegate = std::move(delegate);
}

void Listener::accept(int descriptor) {
  auto connection = Connection::adopting(
      descriptor, QStringLiteral("%1.connection").arg(QCoreApplication::applicationName()));
  Delegate delegate;
  {
    std::lock_guard lock(m_mutex);
    std::erase_if(m_connections, [](const auto& c) { return c->isInvalidated(); });
    delegate = m_delegate;
  }
  if (delegate && delegate(connection)) {
    std::lock_guard lock(m_mutex);
    m_connections.push_back(connection);
  } else {
    connection->invalidate();
  }
}

void Listener::resume() {
  bool ok = false;
  const int bootstrapDescriptor = qEnvironmentVariableIntValue("VANTRY_XPC_FD", &ok);
  if (!ok || bootstrapDescriptor < 0) qFatal("This program is a service and is started by the application.");
  if (!QCoreApplication::instance()) {
    static int argc = 1;
    static char name[] = "service";
    static char* argv[] = {name, nullptr};
    new QCoreApplication(argc, argv);
  }

  // New connections arrive as descriptors over the bootstrap socket; its end
  // means the application has let the service go.
  static platform::DispatchQueue acceptQueue(QStringLiteral("com.quendar.vantry.xpc.listener"));
  std::thread([this, bootstrapDescriptor] {
    FrameSocket bootstrap(bootstrapDescriptor);
    while (std::optional<int> descriptor = bootstrap.receiveDescriptor()) {
      acceptQueue.async([this, fd = *descriptor] { accept(fd); });
      // Tells the application that this process will serve the connection.
      const char acknowledgement = 'a';
      if (::send(bootstrap.descriptor(), &acknowledgement, 1, MSG_NOSIGNAL) != 1) break;
    }
    platform::DispatchQueue::main().async([] { QCoreApplication::exit(0); });
    // The application may be gone while the main thread is stuck in a long
    // read: a service nobody can reach must not outlive it.
    std::this_thread::sleep_for(kExitGrace);
    std::fflush(nullptr);
    std::_Exit(0);
  }).detach();

  QCoreApplication::exec();
  // Connection threads may still be running; end without static destructors.
  std::fflush(nullptr);
  std::_Exit(0);
}

}  // namespace xpc
