/*
 * Starts real programs for the hand-off tests and isolates each test's runtime folder. The sandbox
 * points XDG_RUNTIME_DIR at a fresh temporary folder, both in the test process and in the
 * environment it hands to runProcess for the tool and for git. The receiver's log in that folder
 * is the shared state: receivedRequests reads its request lines, and stopReceiver reads its pid
 * lines to end what is still running. Because the test process's own environment is changed, two
 * sandboxes alive at once must be destroyed in reverse order.
 */
#include "tests/Handoff/HandoffTestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include <csignal>

#include <sys/types.h>
#include <unistd.h>

namespace vantry::test {

ProcessResult runProcess(const QString& program, const QStringList& arguments, const QString& folder,
                         const QProcessEnvironment& environment, bool ownProcessGroup) {
  QProcess process;
  process.setProgram(program);
  process.setArguments(arguments);
  process.setWorkingDirectory(folder);
  process.setProcessEnvironment(environment);
  process.setStandardInputFile(QProcess::nullDevice());
  // The modifier runs in the child between fork and exec, so the program is already leading its
  // own group when it starts.
  if (ownProcessGroup) process.setChildProcessModifier([] { ::setpgid(0, 0); });
  process.start();
  ProcessResult result;
  // A program that never started leaves the defaults: exit code -1, not crashed and no output.
  if (!process.waitForStarted(10000)) return result;
  process.waitForFinished(120000);
  result.crashed = process.exitStatus() != QProcess::NormalExit;
  result.exitCode = process.exitCode();
  result.output = process.readAllStandardOutput();
  result.errorOutput = process.readAllStandardError();
  return result;
}

HandoffSandbox::HandoffSandbox()
    : m_runtime(QDir::tempPath() + QStringLiteral("/vantry-runtime-XXXXXX")),
      m_previousRuntime(qgetenv("XDG_RUNTIME_DIR")),
      m_environment(QProcessEnvironment::systemEnvironment()) {
  QFile::setPermissions(m_runtime.path(),
                        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  m_log = m_runtime.path() + QStringLiteral("/receiver.log");
  // The test itself computes session folders too, so it shares the runtime
  // folder with the processes it starts.
  qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime.path()));
  m_environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime.path());
  m_environment.insert(QStringLiteral("VANTRY_HOME"), QStringLiteral(VANTRY_RECEIVER_PATH));
  m_environment.insert(QStringLiteral("VANTRY_TEST_RECEIVER_LOG"), m_log);
  // The environment starts as a copy of the caller's, so a value set in a developer's shell would
  // otherwise reach the tool.
  m_environment.remove(QStringLiteral("VANTRY_VERBOSE"));
}

HandoffSandbox::~HandoffSandbox() {
  // The receiver has to go first: its log lies in m_runtime, which is deleted after this body has
  // run.
  stopReceiver();
  qputenv("XDG_RUNTIME_DIR", m_previousRuntime);
}

QList<QByteArray> HandoffSandbox::receivedRequests() const {
  QList<QByteArray> requests;
  for (const QByteArray& line : readFile(m_log).split('\n')) {
    // Pid lines and the empty piece after the last newline are dropped here.
    if (line.startsWith('{')) requests.append(line);
  }
  return requests;
}

void HandoffSandbox::stopReceiver() {
  for (const QByteArray& line : readFile(m_log).split('\n')) {
    if (!line.startsWith("pid ")) continue;
    const pid_t pid = pid_t(line.mid(4).toLongLong());
    // Text that is no number converts to 0, and kill treats 0 and negative ids as process groups,
    // so such a line could signal the test itself.
    if (pid <= 1) continue;
    ::kill(pid, SIGTERM);
    // Signal 0 only probes whether the process exists. The wait ends as soon as it is gone, or
    // after 200 rounds of 10 ms, about two seconds.
    for (int i = 0; i < 200 && ::kill(pid, 0) == 0; ++i) QThread::msleep(10);
  }
  // With the log gone, a second call, such as the destructor's after an explicit stop, reads
  // nothing and signals nobody.
  QFile::remove(m_log);
}

ProcessResult HandoffSandbox::runTool(const QStringList& arguments, const QString& folder) {
  return runProcess(QStringLiteral(VANTRY_TOOL_PATH), arguments, folder, m_environment);
}

ProcessResult HandoffSandbox::git(const QStringList& arguments, const QString& folder, bool ownProcessGroup) {
  return runProcess(QStringLiteral("git"), arguments, folder, m_environment, ownProcessGroup);
}

QString makeRepository(HandoffSandbox& sandbox, const QString& parent) {
  const QString repository = parent + QStringLiteral("/repo");
  QDir().mkpath(repository);
  // Naming the branch keeps the result independent of the user's init.defaultBranch setting.
  sandbox.git({QStringLiteral("init"), QStringLiteral("-q"), QStringLiteral("-b"), QStringLiteral("main")},
              repository);
  writeFile(repository + QStringLiteral("/a.txt"), "base\n");
  sandbox.git({QStringLiteral("add"), QStringLiteral(".")}, repository);
  sandbox.git({QStringLiteral("commit"), QStringLiteral("-q"), QStringLiteral("-m"), QStringLiteral("base")},
              repository);
  // Symbolic links in the temporary path are resolved, so the result can be compared as text with
  // paths that git reports.
  return QFileInfo(repository).canonicalFilePath();
}

void writeFile(const QString& path, const QByteArray& contents) {
  QDir().mkpath(QFileInfo(path).path());
  QFile file(path);
  if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) file.write(contents);
}

QByteArray readFile(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace vantry::test
