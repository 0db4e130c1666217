#include "GitCore/git/Process.h"

#include "GitCore/git/GitBinaryManager.h"
#include "GitCore/git/ProcessError.h"
#include "GitCore/git/Repository.h"
#include "Utilities/Logging.h"
#include "platform/FileDescriptor.h"
#include "platform/HelperExecutable.h"

#include <QByteArray>
#include <QFile>
#include <QStringDecoder>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <limits>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace vantry {

namespace {

using platform::FileDescriptor;

struct Pipe {
  FileDescriptor read;
  FileDescriptor write;
};

Pipe makePipe() {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) {
    throw ProcessError(QString::fromUtf8(std::strerror(errno)), ProcessError::operationFailedMessage());
  }
  return {FileDescriptor(fds[0]), FileDescriptor(fds[1])};
}

int niceIncrement(Process::QualityOfService level) {
  switch (level) {
    case Process::QualityOfService::userInteractive:
    case Process::QualityOfService::userInitiated:
    case Process::QualityOfService::defaultLevel:
      return 0;
    case Process::QualityOfService::utility:
      return 5;
    case Process::QualityOfService::background:
      return 10;
  }
  return 0;
}

// The C strings a child is started with, made before fork() so that the
// child only calls async-signal-safe functions.
struct LaunchTexts {
  std::vector<QByteArray> storage;
  std::vector<char*> argv;
  std::vector<char*> envp;
};

LaunchTexts launchTexts(const Process& process) {
  LaunchTexts texts;
  texts.storage.push_back(QFile::encodeName(process.executablePath));
  for (const QString& argument : process.arguments) texts.storage.push_back(argument.toUtf8());
  const size_t argumentCount = texts.storage.size();
  if (process.environment) {
    for (const QString& entry : *process.environment) texts.storage.push_back(entry.toUtf8());
  }
  for (size_t i = 0; i < argumentCount; ++i) texts.argv.push_back(texts.storage[i].data());
  texts.argv.push_back(nullptr);
  for (size_t i = argumentCount; i < texts.storage.size(); ++i) texts.envp.push_back(texts.storage[i].data());
  texts.envp.push_back(nullptr);
  return texts;
}

QString decodeUtf8(const QByteArray& bytes) {
  QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString text = decoder.decode(bytes);
  return decoder.hasError() ? QString() : text;
}

using Deadline = std::optional<std::chrono::steady_clock::time_point>;

// Milliseconds for poll() until `deadline`: -1 without one.
int pollTimeout(const Deadline& deadline) {
  if (!deadline) return -1;
  const auto left =
      std::chrono::ceil<std::chrono::milliseconds>(*deadline - std::chrono::steady_clock::now());
  return int(std::clamp<std::chrono::milliseconds::rep>(left.count(), 0, std::numeric_limits<int>::max()));
}

// Reads both output pipes to their ends together, so that a child filling
// one pipe while we wait on the other cannot stall. False when the deadline
// passed first.
bool drain(FileDescriptor& output, FileDescriptor& error, QByteArray& outputBytes, QByteArray& errorBytes,
           const Deadline& deadline) {
  char buffer[65536];
  while (output.get() >= 0 || error.get() >= 0) {
    pollfd fds[2] = {{output.get(), POLLIN, 0}, {error.get(), POLLIN, 0}};
    const int ready = ::poll(fds, 2, pollTimeout(deadline));
    if (ready == 0) return false;
    if (ready < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      FileDescriptor& source = i == 0 ? output : error;
      const ssize_t count = ::read(source.get(), buffer, sizeof buffer);
      if (count > 0) {
        (i == 0 ? outputBytes : errorBytes).append(buffer, qsizetype(count));
      } else if (count == 0 || errno != EINTR) {
        source.reset();
      }
    }
  }
  return true;
}

int waitForExit(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

// Calls the writer with SIGPIPE held back on this thread, so that a child
// that stops reading makes the write fail instead of ending this process.
void writeWithoutSigpipe(const Process::InputWriter& writeInput, int fd) {
  sigset_t pipeSignal;
  sigset_t previous;
  sigemptyset(&pipeSignal);
  sigaddset(&pipeSignal, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipeSignal, &previous);
  struct Restore {
    sigset_t pipeSignal;
    sigset_t previous;
    ~Restore() {
      const timespec zero{0, 0};
      while (sigtimedwait(&pipeSignal, nullptr, &zero) > 0) {
      }
      pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    }
  } restore{pipeSignal, previous};
  writeInput(fd);
}

// The pipes between this process and one child.
struct ChildPipes {
  Pipe input;
  Pipe output;
  Pipe error;
  Pipe exec;  // the child reports a failed exec through it

  // After the fork: the child's ends belong to the child alone.
  void closeChildEnds() {
    input.read.reset();
    output.write.reset();
    error.write.reset();
    exec.write.reset();
  }
};

ChildPipes makeChildPipes() { return {makePipe(), makePipe(), makePipe(), makePipe()}; }

void logLaunch(const Process& process) {
  QStringList parts;
  if (!process.executablePath.isEmpty()) parts << process.executablePath;
  parts << process.arguments;
  Logger::process().log(platform::LogLevel::info, "Executing: %{private}s", {parts.join(QLatin1Char(' '))});
}

// Forks the child, which execs the executable with its pipes as standard
// input, output and error; throws when there can be no child.
pid_t startChild(const Process& process, const ChildPipes& pipes) {
  LaunchTexts texts = launchTexts(process);
  const QByteArray directory =
      process.currentDirectoryPath ? QFile::encodeName(*process.currentDirectoryPath) : QByteArray();
  const int nice = niceIncrement(process.qualityOfService);
  char** envp = process.environment ? texts.envp.data() : environ;

  const pid_t pid = ::fork();
  if (pid < 0) {
    throw ProcessError(QString::fromUtf8(std::strerror(errno)), ProcessError::operationFailedMessage());
  }
  if (pid == 0) {
    // Only async-signal-safe calls from here on.
    ::dup2(pipes.input.read.get(), STDIN_FILENO);
    ::dup2(pipes.output.write.get(), STDOUT_FILENO);
    ::dup2(pipes.error.write.get(), STDERR_FILENO);
    if (!directory.isEmpty() && ::chdir(directory.constData()) != 0) {
      const int code = errno;
      [[maybe_unused]] ssize_t ignored = ::write(pipes.exec.write.get(), &code, sizeof code);
      ::_exit(127);
    }
    if (nice > 0) ::setpriority(PRIO_PROCESS, 0, nice);
    // A group of its own, so that a timeout also ends what it started.
    if (process.timeout) ::setpgid(0, 0);
    ::execve(texts.argv[0], texts.argv.data(), envp);
    const int code = errno;
    [[maybe_unused]] ssize_t ignored = ::write(pipes.exec.write.get(), &code, sizeof code);
    ::_exit(127);
  }
  // Again on this side, so that the group exists before any kill of it.
  if (process.timeout) ::setpgid(pid, pid);
  return pid;
}

// The exec pipe closes unread when the exec succeeds; an errno arrives on it
// when the child could not start the executable.
void throwIfExecFailed(const Process& process, pid_t pid, const FileDescriptor& execRead) {
  int execError = 0;
  ssize_t got;
  do {
    got = ::read(execRead.get(), &execError, sizeof execError);
  } while (got < 0 && errno == EINTR);
  if (got != sizeof execError) return;
  waitForExit(pid);
  throw ProcessError(
      QStringLiteral("%1: %2").arg(process.executablePath, QString::fromUtf8(std::strerror(execError))),
      ProcessError::operationFailedMessage());
}

// Hands the child's standard input to the writer. When the writer throws,
// the child is left to end on its own and reaped elsewhere, so that it does
// not linger as a zombie, and the error goes on to the caller.
void feedInput(pid_t pid, ChildPipes& pipes, const Process::InputWriter& writeInput) {
  try {
    writeWithoutSigpipe(writeInput, pipes.input.write.get());
  } catch (...) {
    pipes.input.write.reset();
    pipes.output.read.reset();
    pipes.error.read.reset();
    std::thread([pid] { waitForExit(pid); }).detach();
    throw;
  }
}

struct Outcome {
  QString output;  // empty when not valid UTF-8
  QString error;   // the same
  int status = -1;
};

// Reads both outputs to their ends, then waits for the child's exit. A
// child still writing when the timeout expires is killed with its group.
Outcome collect(const Process& process, pid_t pid, ChildPipes& pipes) {
  QByteArray outputBytes;
  QByteArray errorBytes;
  const Deadline deadline =
      process.timeout ? Deadline(std::chrono::steady_clock::now() + *process.timeout) : std::nullopt;
  if (!drain(pipes.output.read, pipes.error.read, outputBytes, errorBytes, deadline)) {
    ::kill(-pid, SIGKILL);
    ::kill(pid, SIGKILL);  // in case its group could not be made
    pipes.output.read.reset();
    pipes.error.read.reset();
    waitForExit(pid);
    throw ProcessError(QStringLiteral("%1: timed out").arg(process.executablePath),
                       ProcessError::operationFailedMessage());
  }
  const int status = waitForExit(pid);
  return {decodeUtf8(outputBytes), decodeUtf8(errorBytes), status};
}

void logOutcome(const Outcome& outcome) {
  if (!outcome.output.isEmpty())
    Logger::process().log(platform::LogLevel::info, "Output: %{private}s", {outcome.output});
  if (!outcome.error.isEmpty())
    Logger::process().log(platform::LogLevel::error, "Error: %{private}s", {outcome.error});
}

}  // namespace

std::optional<Process> Process::gitProcess(const QStringList& arguments, const QUrl& currentDirectory) {
  const std::optional<QString> git = GitBinaryManager::shared().selectedBinaryPath();
  if (!git) return std::nullopt;
  Process process;
  process.executablePath = *git;
  process.arguments = credentialArguments(credentialHelperPath()) + arguments;
  process.currentDirectoryPath = currentDirectory.toLocalFile();
  process.qualityOfService = QualityOfService::userInteractive;
  return process;
}

std::optional<Process> Process::gitProcess(const Repository& repository, const QStringList& arguments) {
  return gitProcess(arguments, repository.url());
}

QStringList Process::credentialArguments(const std::optional<QString>& helperPath) {
  if (!helperPath) return {};
  return {QStringLiteral("-c"), QStringLiteral("credential.helper="), QStringLiteral("-c"),
          QStringLiteral("credential.helper=") + quotedHelperCommand(*helperPath)};
}

QString Process::quotedHelperCommand(const QString& path) {
  QString rest = path;
  QString lead;
  if (rest.startsWith(QLatin1Char('/'))) {
    lead = QStringLiteral("/");
    rest.remove(0, 1);
  }
  rest.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
  return lead + QLatin1Char('\'') + rest + QLatin1Char('\'');
}

std::optional<QString> Process::credentialHelperPath() {
  return platform::helperExecutablePath(QStringLiteral("gantrel"));
}

QString Process::runCapturingOutput(bool ignoringExitStatus, bool includingErrorOutput, bool logging,
                                    const InputWriter& writeInput) const {
  ChildPipes pipes = makeChildPipes();
  if (logging) logLaunch(*this);
  const pid_t pid = startChild(*this, pipes);
  pipes.closeChildEnds();
  throwIfExecFailed(*this, pid, pipes.exec.read);
  if (writeInput) feedInput(pid, pipes, writeInput);
  pipes.input.write.reset();

  const Outcome outcome = collect(*this, pid, pipes);
  if (logging) logOutcome(outcome);
  if (!ignoringExitStatus && outcome.status != 0) {
    throw ProcessError(outcome.error.isEmpty() ? outcome.output : outcome.error,
                       ProcessError::respondedWithErrorMessage());
  }
  return includingErrorOutput ? outcome.output + outcome.error : outcome.output;
}

}  // namespace vantry
