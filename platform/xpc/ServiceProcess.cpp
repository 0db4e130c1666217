#include "platform/xpc/ServiceProcess.h"

#include "platform/HelperExecutable.h"
#include "platform/Log.h"
#include "platform/xpc/FrameSocket.h"

#include <algorithm>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

extern char** environ;

namespace xpc {

namespace {

// How long a child whose bootstrap socket closed may take to exit before it
// is killed.
constexpr auto kExitGrace = std::chrono::seconds(2);
// How long a new connection may take to be acknowledged, the start of the
// child that is to take it included.
constexpr auto kAnswerTimeout = std::chrono::seconds(5);

const char kDescriptorVariable[] = "VANTRY_XPC_FD";

const platform::Logger& log() {
  static const platform::Logger* const logger =  // never destroyed: watcher threads log until the end
      new platform::Logger(QStringLiteral("com.quendar.vantry.xpc"), QStringLiteral("service"));
  return *logger;
}

void reap(pid_t pid) {
  const auto deadline = std::chrono::steady_clock::now() + kExitGrace;
  for (;;) {
    int status = 0;
    const pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid || (done < 0 && errno != EINTR)) return;
    if (std::chrono::steady_clock::now() >= deadline) break;
    ::usleep(5000);
  }
  ::kill(pid, SIGKILL);
  while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
  }
}

}  // namespace

std::shared_ptr<ServiceProcess> ServiceProcess::forName(const QString& serviceName, int instance) {
  // Never destroyed: connections on other threads ask for processes until
  // the end.
  static std::mutex* const mutex = new std::mutex();
  static auto* const processes = new std::map<std::pair<QString, int>, std::weak_ptr<ServiceProcess>>();
  std::lock_guard lock(*mutex);
  std::weak_ptr<ServiceProcess>& slot = (*processes)[{serviceName, instance}];
  std::shared_ptr<ServiceProcess> process = slot.lock();
  if (!process) {
    process = std::make_shared<ServiceProcess>(serviceName);
    slot = process;
  }
  return process;
}

ServiceProcess::ServiceProcess(QString serviceName) : m_serviceName(std::move(serviceName)) {}

ServiceProcess::~ServiceProcess() {
  std::unique_lock lock(m_mutex);
  stopLocked(lock);
}

void ServiceProcess::stopLocked(std::unique_lock<std::mutex>& lock) {
  if (m_bootstrap) m_bootstrap->shutdown();
  std::thread watcher = std::move(m_watcher);
  lock.unlock();
  if (watcher.joinable()) watcher.join();
  lock.lock();
}

std::optional<QString> ServiceProcess::executablePath(const QString& serviceName) {
  const QString name = serviceName.section(QLatin1Char('.'), -1).toLower();
  // Checked without a static pattern: a service may be started while the
  // process ends and its statics are gone.
  const auto plain = [](QChar c) {
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
           (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('_') || c == QLatin1Char('-');
  };
  if (name.isEmpty() || !std::all_of(name.begin(), name.end(), plain)) return std::nullopt;
  return platform::helperExecutablePath(name);
}

bool ServiceProcess::spawnLocked(QString* error) {
  const std::optional<QString> path = executablePath(m_serviceName);
  if (!path) {
    *error = QStringLiteral("No executable for the service named %1").arg(m_serviceName);
    return false;
  }
  int pair[2];
  if (!FrameSocket::makePair(pair)) {
    *error =
        QStringLiteral("Could not make a socket pair: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
    return false;
  }
  int theirs = pair[1];
  if (theirs == kBootstrapDescriptor) {
    // dup2 onto itself would keep close-on-exec set.
    theirs = ::fcntl(pair[1], F_DUPFD_CLOEXEC, kBootstrapDescriptor + 1);
    ::close(pair[1]);
  }

  std::vector<std::string> environment;
  const std::string prefix = std::string(kDescriptorVariable) + '=';
  for (char** entry = environ; entry && *entry; ++entry) {
    if (std::strncmp(*entry, prefix.c_str(), prefix.size()) != 0) environment.emplace_back(*entry);
  }
  environment.push_back(prefix + std::to_string(kBootstrapDescriptor));
  std::vector<char*> envp;
  for (std::string& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);
  std::string program = path->toStdString();
  char* argv[] = {program.data(), nullptr};

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, theirs, kBootstrapDescriptor);
  pid_t pid = 0;
  const int spawned = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(theirs);
  if (spawned != 0) {
    ::close(pair[0]);
    *error =
        QStringLiteral("Could not start %1: %2").arg(*path, QString::fromLocal8Bit(std::strerror(spawned)));
    return false;
  }

  if (m_watcher.joinable()) m_watcher.join();  // the previous child's, already reaped
  m_bootstrap = std::make_shared<FrameSocket>(pair[0]);
  m_pid = pid;
  m_running = true;
  m_acknowledged = 0;
  m_watcher = std::thread(&ServiceProcess::watch, this, pid, m_bootstrap);
  log().log(platform::LogLevel::debug, "started service %{public}@ as process %{public}@",
            {platform::LogArgument(m_serviceName), platform::LogArgument(QString::number(pid))});
  return true;
}

// Runs on the watcher thread of one child. The child writes one byte to its
// bootstrap socket for every connection descriptor it received; the end of
// the stream means it is gone (or the socket was shut down here).
void ServiceProcess::watch(pid_t pid, std::shared_ptr<FrameSocket> bootstrap) {
  char bytes[64];
  for (;;) {
    const ssize_t got = ::recv(bootstrap->descriptor(), bytes, sizeof bytes, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    std::lock_guard lock(m_mutex);
    if (m_pid == pid) m_acknowledged += static_cast<std::uint64_t>(got);
    m_changed.notify_all();
  }
  bootstrap->shutdown();
  reap(pid);
  std::lock_guard lock(m_mutex);
  if (m_pid == pid) {
    m_running = false;
    m_pid = 0;
    m_bootstrap.reset();
  }
  m_changed.notify_all();
}

std::optional<ServiceProcess::Channel> ServiceProcess::openChannel(QString* error) {
  // One bound for the whole of it: a child acknowledges a connection as soon
  // as it runs, so the wait for the acknowledgement is also the wait for a
  // child being started to come up.
  const auto deadline = std::chrono::steady_clock::now() + kAnswerTimeout;
  std::unique_lock lock(m_mutex);
  pid_t silent = 0;
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (!m_running && !spawnLocked(error)) return std::nullopt;
    int pair[2];
    if (!FrameSocket::makePair(pair)) {
      *error = QStringLiteral("Could not make a socket pair: %1")
                   .arg(QString::fromLocal8Bit(std::strerror(errno)));
      return std::nullopt;
    }
    for (const int end : pair) FrameSocket::enlargeBuffers(end);
    const pid_t pid = m_pid;
    const std::uint64_t expected = m_acknowledged + 1;
    const bool sent = m_bootstrap->sendDescriptor(pair[1]);
    ::close(pair[1]);
    // A child that is dying may still take the descriptor; only its
    // acknowledgement shows that it will serve the connection.
    if (sent) {
      m_changed.wait_until(lock, deadline,
                           [&] { return m_pid != pid || !m_running || m_acknowledged >= expected; });
      if (m_running && m_pid == pid && m_acknowledged >= expected) return Channel{pair[0], pid};
    }
    ::close(pair[0]);
    if (m_running && m_pid == pid) {
      // A child that refused the descriptor is going away (or has left its
      // bootstrap socket full): once its watcher has reaped it, a new one
      // is started. One that took it and said nothing in time is silent.
      const bool gone =
          !sent && m_changed.wait_until(lock, deadline, [&] { return !m_running || m_pid != pid; });
      if (!gone) {
        silent = pid;
        break;
      }
    }
  }
  if (silent) {
    log().error("service %{public}@ (process %d) took no new connection within %lld ms",
                {platform::LogArgument(m_serviceName), platform::LogArgument(silent),
                 platform::LogArgument(static_cast<long long>(
                     std::chrono::duration_cast<std::chrono::milliseconds>(kAnswerTimeout).count()))});
  }
  *error = QStringLiteral("The service named %1 does not answer").arg(m_serviceName);
  return std::nullopt;
}

pid_t ServiceProcess::processIdentifier() const {
  std::lock_guard lock(m_mutex);
  return m_running ? m_pid : 0;
}

}  // namespace xpc
