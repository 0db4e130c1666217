/*
 * Builds a repository whose merge stopped on one file, starts an application in private folders,
 * and runs the tool as a process of its own for each request. The constructor does all the
 * preparation in a fixed order: the environment first, as each git call and both programs take it,
 * then the history and the merge, then the application, and last the wait for its socket. The tool
 * and the application are given the same runtime folder, the one the wait looks in.
 */
#include "bench/MergetoolSession.h"

#include "Keel2Kit/window/MergeWindowScript.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalSocket>
#include <QThread>

namespace vantry::bench {

namespace {

// Applied to each wait on its own (a git command, a tool run, the application's start), so a
// constructor call can take longer than this in all.
constexpr int kTimeoutMs = 120000;

QString binary(const char* name) {
  return QCoreApplication::applicationDirPath() + QLatin1Char('/') + QString::fromLatin1(name);
}

void write(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  if (file.open(QIODevice::WriteOnly)) file.write(bytes);
}

}  // namespace

MergetoolSession::MergetoolSession(const MergeVersions& versions, const QString& fileName,
                                   const QString& steps)
    : m_fileName(fileName) {
  m_environment = QProcessEnvironment::systemEnvironment();
  m_environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  m_environment.insert(QStringLiteral("VANTRY_HOME"), binary("Vantry"));
  m_environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime.path());
  m_environment.insert(QStringLiteral("HOME"), m_home.path());
  m_environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home.filePath(QStringLiteral("config")));
  // With the private HOME and config folder, this keeps the user's and the machine's git settings
  // out, such as a merge.conflictStyle that would change the conflicted file.
  m_environment.insert(QStringLiteral("GIT_CONFIG_NOSYSTEM"), QStringLiteral("1"));
  for (const char* variable : {"GIT_AUTHOR_NAME", "GIT_COMMITTER_NAME"})
    m_environment.insert(QString::fromLatin1(variable), QStringLiteral("Bench"));
  for (const char* variable : {"GIT_AUTHOR_EMAIL", "GIT_COMMITTER_EMAIL"})
    m_environment.insert(QString::fromLatin1(variable), QStringLiteral("bench@example.com"));

  // Both branches must start from the base commit, which makes it the merge base. Naming the
  // branch here lets the later checkout find main whatever git's default is.
  git({QStringLiteral("init"), QStringLiteral("-q"), QStringLiteral("-b"), QStringLiteral("main")});
  write(mergedPath(), versions.base);
  commit(QStringLiteral("base"));
  git({QStringLiteral("checkout"), QStringLiteral("-q"), QStringLiteral("-b"), QStringLiteral("other")});
  write(mergedPath(), versions.theirs);
  commit(QStringLiteral("theirs"));
  git({QStringLiteral("checkout"), QStringLiteral("-q"), QStringLiteral("main")});
  write(mergedPath(), versions.ours);
  commit(QStringLiteral("ours"));
  // Ends with a non-zero code, as the merge conflicts, and leaves the file with its markers and
  // the unmerged index entries. From here on the file in the repository is not written again; the
  // three versions go to the scratch folder.
  git({QStringLiteral("merge"), QStringLiteral("-q"), QStringLiteral("other")});
  write(basePath(), versions.base);
  write(localPath(), versions.ours);
  write(remotePath(), versions.theirs);

  // The steps go into a copy, so neither the tool nor a peer using environment() gets them.
  QProcessEnvironment application = m_environment;
  if (!steps.isEmpty()) application.insert(QString::fromLatin1(MergeWindowScript::kEnvironment), steps);
  m_application.setProcessEnvironment(application);
  m_application.start(binary("Vantry"), QStringList());
  m_ready = waitForListening();
}

MergetoolSession::~MergetoolSession() {
  // Runs before the members are destroyed, so the temporary folders are still there while the
  // application exits.
  m_application.terminate();
  if (!m_application.waitForFinished(5000)) m_application.kill();
}

QString MergetoolSession::basePath() const {
  return m_scratch.filePath(QStringLiteral("BASE_") + m_fileName);
}
QString MergetoolSession::localPath() const {
  return m_scratch.filePath(QStringLiteral("LOCAL_") + m_fileName);
}
QString MergetoolSession::remotePath() const {
  return m_scratch.filePath(QStringLiteral("REMOTE_") + m_fileName);
}
QString MergetoolSession::mergedPath() const { return QDir(m_repository.path()).filePath(m_fileName); }

// -1 stands for a tool that did not start or did not end in time; one still running is killed when
// `tool` is destroyed.
int MergetoolSession::runTool() const {
  QProcess tool;
  startTool(tool);
  if (!tool.waitForFinished(kTimeoutMs)) return -1;
  return tool.exitCode();
}

void MergetoolSession::startTool(QProcess& tool) const {
  tool.setProcessEnvironment(m_environment);
  tool.setWorkingDirectory(m_repository.path());
  // The three versions are passed as full paths, the merged file by its bare name, relative to the
  // working directory set above.
  tool.start(binary("vantry"),
             {QStringLiteral("_mergetool"), QStringLiteral("--base=") + basePath(),
              QStringLiteral("--local=") + localPath(), QStringLiteral("--remote=") + remotePath(),
              QStringLiteral("--merged=") + m_fileName});
}

void MergetoolSession::git(const QStringList& arguments) const {
  QProcess process;
  process.setProcessEnvironment(m_environment);
  process.setWorkingDirectory(m_repository.path());
  process.start(QStringLiteral("git"), arguments);
  process.waitForFinished(kTimeoutMs);
}

void MergetoolSession::commit(const QString& message) const {
  git({QStringLiteral("add"), m_fileName});
  git({QStringLiteral("commit"), QStringLiteral("-q"), QStringLiteral("-m"), message});
}

// Each turn probes with a new socket. A missing socket fails at once, so the 20 ms sleep sets the
// pace; the connection that succeeds is dropped on return.
bool MergetoolSession::waitForListening() const {
  const QString socket = m_runtime.path() + QStringLiteral("/vantry/handoff");
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < kTimeoutMs) {
    QLocalSocket probe;
    probe.connectToServer(socket);
    if (probe.waitForConnected(100)) return true;
    QThread::msleep(20);
  }
  return false;
}

}  // namespace vantry::bench
