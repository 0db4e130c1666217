/*
 * Runs one shell command as a child process and carries bytes to and from it over three
 * non-blocking pipes. Writing, filling and reading to the end all go through pump(), which waits
 * in poll() and moves whatever is ready into the two buffers, so output that arrives during a
 * write is kept for later. A descriptor of -1 means closed throughout, and the loops stop on it. A
 * caller closes the input before wait() when the command reads to its end; the destructor kills
 * and reaps a child that was not waited for.
 */
#include "GitCore/git/FilterDriverChild.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <system_error>

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace vantry {

namespace {

// What is kept of a driver's standard error, for the message of its failure.
constexpr qsizetype kErrorOutputKept = 8192;

// Sets the descriptor to -1, so closing twice is harmless and a number the system has since given
// to another file is never closed by mistake.
void closeDescriptor(int& descriptor) {
  if (descriptor >= 0) ::close(descriptor);
  descriptor = -1;
}

// Takes the code as an argument because posix_spawn returns its error, while pipe2 and poll leave
// theirs in errno.
[[noreturn]] void throwSystemError(int code, const char* what) {
  throw std::system_error(code, std::generic_category(), what);
}

// The -1 defaults let the constructor's cleanup pass over pipes that were not made yet.
struct PipeEnds {
  int read = -1;
  int write = -1;
};

// Both ends close on exec: the child gets its own ends as 0, 1 and 2
// only, so that no other driver holds a pipe of this one open.
PipeEnds makePipe() {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) throwSystemError(errno, "cannot make a pipe for the filter driver");
  return {ends[0], ends[1]};
}

// Affects this process's end only: the two ends of a pipe have separate status flags, so the
// driver still sees ordinary blocking pipes.
void setNonBlocking(int descriptor) {
  const int flags = ::fcntl(descriptor, F_GETFL);
  if (flags >= 0) ::fcntl(descriptor, F_SETFL, flags | O_NONBLOCK);
}

// Rounds up, so that 0.4 ms left waits 1 ms instead of polling with 0 and expiring early. A
// deadline 3 ms past gives 0, one look without waiting; the bare -3 would make poll wait without
// end.
int pollTimeout(FilterDriverChild::Deadline deadline) {
  const auto left =
      std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
  return int(std::clamp<decltype(left)>(left, 0, INT_MAX));
}

// A write to a driver that closed its input fails with EPIPE instead of
// ending this process: SIGPIPE is held back on this thread for the call,
// and one it raised is taken before the mask is put back.
ssize_t writeWithoutSigpipe(int descriptor, const char* data, size_t size) {
  sigset_t pipeSignal;
  sigset_t previous;
  sigemptyset(&pipeSignal);
  sigaddset(&pipeSignal, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipeSignal, &previous);
  const ssize_t written = ::write(descriptor, data, size);
  // Saved before the signal calls, which set errno themselves: pump() tells a full pipe from a
  // closed one by it.
  const int code = errno;
  const timespec zero{0, 0};
  while (sigtimedwait(&pipeSignal, nullptr, &zero) > 0) {
  }
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  errno = code;
  return written;
}

// A driver ended by SIGKILL, signal 9, gives 137, as a shell reports it.
int exitStatus(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

}  // namespace

FilterDriverChild::FilterDriverChild(const QByteArray& command, const QByteArray& directory) {
  PipeEnds input = makePipe();
  PipeEnds output;
  PipeEnds error;
  try {
    output = makePipe();
    error = makePipe();
  } catch (...) {
    // The destructor does not run when a constructor throws, so the ends are closed by hand. The
    // error pipe is made last and is not listed: if it fails, there is nothing of it to close.
    for (int* end : {&input.read, &input.write, &output.read, &output.write}) closeDescriptor(*end);
    throw;
  }

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, input.read, STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, output.write, STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, error.write, STDERR_FILENO);
  if (!directory.isEmpty()) posix_spawn_file_actions_addchdir_np(&actions, directory.constData());

  // A group of its own, so that a driver stopped for its time also ends
  // what it started; the signals this process ignores or holds back are
  // the driver's own again.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes,
                           POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  // Group 0 means a new group numbered like the child's own pid, which is what lets kill() address
  // the group as -m_pid.
  posix_spawnattr_setpgroup(&attributes, 0);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attributes, &none);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigdefault(&attributes, &defaults);

  QByteArray shell("/bin/sh");
  QByteArray flag("-c");
  QByteArray script = command;
  char* arguments[] = {shell.data(), flag.data(), script.data(), nullptr};
  const int spawned = ::posix_spawn(&m_pid, "/bin/sh", &actions, &attributes, arguments, environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  // The child's ends must be closed here too: while this process held the write ends, reading
  // would never meet the end of the output, and while it held the read end, writing would never
  // fail with EPIPE.
  closeDescriptor(input.read);
  closeDescriptor(output.write);
  closeDescriptor(error.write);
  if (spawned != 0) {
    closeDescriptor(input.write);
    closeDescriptor(output.read);
    closeDescriptor(error.read);
    m_pid = -1;
    throwSystemError(spawned, "cannot start the filter driver");
  }
  m_input = input.write;
  m_outputDescriptor = output.read;
  m_errorDescriptor = error.read;
  for (int descriptor : {m_input, m_outputDescriptor, m_errorDescriptor}) setNonBlocking(descriptor);
  // Becomes readable when the child ends, which gives wait() something to poll with a time limit;
  // waitpid has none.
  m_pidDescriptor = int(::syscall(SYS_pidfd_open, m_pid, 0));
}

FilterDriverChild::~FilterDriverChild() {
  closeDescriptor(m_input);
  closeDescriptor(m_outputDescriptor);
  closeDescriptor(m_errorDescriptor);
  if (m_pid > 0 && !m_reaped) {
    kill();
    reap();
  }
  closeDescriptor(m_pidDescriptor);
}

// Reads until the pipe is empty, which relies on the descriptor being non-blocking. End of file
// and real errors both close it, and the callers' loops see the -1.
void FilterDriverChild::readFrom(int& descriptor, QByteArray& into, bool isErrorOutput) {
  char buffer[65536];
  for (;;) {
    const ssize_t count = ::read(descriptor, buffer, sizeof buffer);
    if (count > 0) {
      into.append(buffer, qsizetype(count));
      // Keeps the newest bytes: 8000 held and 500 arriving make 8500, so the oldest 308 go.
      if (isErrorOutput && into.size() > kErrorOutputKept) into.remove(0, into.size() - kErrorOutputKept);
      continue;
    }
    if (count < 0 && errno == EINTR) continue;
    if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
    closeDescriptor(descriptor);
    return;
  }
}

size_t FilterDriverChild::pump(const char* data, size_t size, Deadline deadline) {
  // poll skips negative descriptors, so a closed pipe, or the input when there is nothing to
  // write, takes no part in the round.
  pollfd descriptors[3] = {
      {size > 0 ? m_input : -1, POLLOUT, 0}, {m_outputDescriptor, POLLIN, 0}, {m_errorDescriptor, POLLIN, 0}};
  const int ready = ::poll(descriptors, 3, pollTimeout(deadline));
  if (ready < 0) {
    if (errno == EINTR) return 0;
    throwSystemError(errno, "cannot wait for the filter driver");
  }
  if (ready == 0) throw Expired();
  size_t written = 0;
  // Tests for any event, not just POLLOUT: a driver that closed its input shows up as an error
  // event, and the write that follows gets EPIPE and closes our end.
  if (descriptors[0].revents != 0) {
    const ssize_t count = writeWithoutSigpipe(m_input, data, std::min<size_t>(size, 65536));
    if (count > 0) {
      written = size_t(count);
    } else if (count < 0 && errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK) {
      closeDescriptor(m_input);
    }
  }
  if (descriptors[1].revents != 0) readFrom(m_outputDescriptor, m_output, false);
  if (descriptors[2].revents != 0) readFrom(m_errorDescriptor, m_errorOutput, true);
  return written;
}

// A round may write nothing, because only output arrived or a signal interrupted it; the loop then
// tries the same bytes again.
bool FilterDriverChild::write(const char* data, size_t size, Deadline deadline) {
  while (size > 0) {
    if (m_input < 0) return false;
    const size_t written = pump(data, size, deadline);
    data += written;
    size -= written;
  }
  return true;
}

void FilterDriverChild::closeInput() { closeDescriptor(m_input); }

// The size is tested before the descriptor, so bytes read before the output closed still count.
bool FilterDriverChild::fill(qsizetype count, Deadline deadline) {
  while (m_output.size() < count) {
    if (m_outputDescriptor < 0) return false;
    pump(nullptr, 0, deadline);
  }
  return true;
}

void FilterDriverChild::readToEnd(Deadline deadline) {
  while (m_outputDescriptor >= 0 || m_errorDescriptor >= 0) pump(nullptr, 0, deadline);
}

// Both pipes reach their end only when every process holding them has closed them, including any
// the driver started. A second call answers the stored status.
int FilterDriverChild::wait(Deadline deadline) {
  readToEnd(deadline);
  if (m_reaped) return m_status;
  // A driver that closed its output may still run: its end is waited for
  // with the same bound.
  if (m_pidDescriptor >= 0) {
    for (;;) {
      pollfd descriptor{m_pidDescriptor, POLLIN, 0};
      const int ready = ::poll(&descriptor, 1, pollTimeout(deadline));
      if (ready > 0) break;
      if (ready == 0) throw Expired();
      if (errno != EINTR) break;
    }
  }
  reap();
  return m_status;
}

void FilterDriverChild::kill() {
  // Once reaped, the pid may belong to another process, so nothing is sent.
  if (m_pid <= 0 || m_reaped) return;
  ::kill(-m_pid, SIGKILL);
  ::kill(m_pid, SIGKILL);
}

void FilterDriverChild::reap() {
  int status = 0;
  pid_t got;
  do {
    got = ::waitpid(m_pid, &status, 0);
  } while (got < 0 && errno == EINTR);
  // Set even when waitpid fails, so that neither wait() nor the destructor waits for this pid
  // again; the status is then -1.
  m_reaped = true;
  m_status = got == m_pid ? exitStatus(status) : -1;
}

}  // namespace vantry
