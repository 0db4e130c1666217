#pragma once

#include <QString>

#include <sys/types.h>

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace xpc {

class FrameSocket;

// The child process of one service name (or one instance of it), shared by
// every connection to it in this process. It is spawned on the first request for a channel
// with one end of a private socketpair (the bootstrap socket, descriptor
// number kBootstrapDescriptor, named in VANTRY_XPC_FD); each connection
// then gets its own socketpair, whose far end travels over the bootstrap
// socket and is acknowledged there by one byte. No other process can reach
// the service. When the last connection
// lets go, the bootstrap socket is closed, which ends the child; it is
// reaped (and killed if it lingers).
class ServiceProcess {
 public:
  static constexpr int kBootstrapDescriptor = 3;

  // The process of `serviceName`, shared while anyone holds it. A service
  // whose work is one request at a time can be run as more than one
  // process, each its own `instance`.
  static std::shared_ptr<ServiceProcess> forName(const QString& serviceName, int instance = 0);

  explicit ServiceProcess(QString serviceName);
  ~ServiceProcess();
  ServiceProcess(const ServiceProcess&) = delete;
  ServiceProcess& operator=(const ServiceProcess&) = delete;

  const QString& serviceName() const { return m_serviceName; }

  // The executable of a service name: the name's last dot-separated part in
  // lower case, looked up in $VANTRY_SERVICE_DIR, beside this executable and
  // in its installed tree's program folder. None for a name that could leave those
  // folders or when no executable is found.
  static std::optional<QString> executablePath(const QString& serviceName);

  struct Channel {
    int descriptor = -1;  // owned by the caller
    pid_t processIdentifier = 0;
  };
  // A new socket connected to the service, spawning it when it is not
  // running. Blocks until the service acknowledges it, for at most 5 s
  // from the call, its start included. None with `error` set when it cannot
  // be reached or said nothing in time.
  std::optional<Channel> openChannel(QString* error);

  // The running child, or 0.
  pid_t processIdentifier() const;

 private:
  bool spawnLocked(QString* error);
  void watch(pid_t pid, std::shared_ptr<FrameSocket> bootstrap);
  void stopLocked(std::unique_lock<std::mutex>& lock);

  const QString m_serviceName;
  mutable std::mutex m_mutex;
  std::condition_variable m_changed;
  std::shared_ptr<FrameSocket> m_bootstrap;
  pid_t m_pid = 0;
  bool m_running = false;
  std::uint64_t m_acknowledged = 0;  // connections the running child confirmed
  std::thread m_watcher;
};

}  // namespace xpc
