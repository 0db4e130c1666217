// git's mergetool request for a conflicted file of 50,000 lines with 50
// conflicts: from starting "vantry _mergetool" with git's four files to the
// merge window's first paint of its three panes, measured as far as the
// tool's return: the window closes itself once it has painted (Don't
// Resolve, Don't Save), so each run includes the hand-off both ways and
// the close. The application runs offscreen for all runs, as it does when
// git calls the tool again. Run next to MergetoolOpenGitMergeFile, git
// merge-file -p of the same three versions.
#include "bench/BenchInputs.h"

#include "Keel2Kit/window/MergeWindowScript.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

namespace {

constexpr int kLines = 50000;
constexpr int kConflicts = 50;
constexpr std::uint32_t kSeed = 2024;
constexpr int kTimeoutMs = 120000;

const vantry::bench::MergeVersions& versions() {
  static const vantry::bench::MergeVersions three =
      vantry::bench::conflictingVersions(kLines, kConflicts, kSeed);
  return three;
}

QString binary(const char* name) {
  return QCoreApplication::applicationDirPath() + QLatin1Char('/') + QString::fromLatin1(name);
}

// A repository whose merge left big.txt conflicted, git's three versions
// beside it, and an application of its own listening.
class MergetoolSession {
 public:
  MergetoolSession() {
    m_environment = QProcessEnvironment::systemEnvironment();
    m_environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    m_environment.insert(QStringLiteral("VANTRY_HOME"), binary("Vantry"));
    m_environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime.path());
    m_environment.insert(QStringLiteral("HOME"), m_home.path());
    m_environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home.filePath(QStringLiteral("config")));
    m_environment.insert(QStringLiteral("GIT_CONFIG_NOSYSTEM"), QStringLiteral("1"));
    for (const char* variable : {"GIT_AUTHOR_NAME", "GIT_COMMITTER_NAME"})
      m_environment.insert(QString::fromLatin1(variable), QStringLiteral("Bench"));
    for (const char* variable : {"GIT_AUTHOR_EMAIL", "GIT_COMMITTER_EMAIL"})
      m_environment.insert(QString::fromLatin1(variable), QStringLiteral("bench@example.com"));

    const QDir repository(m_repository.path());
    git({QStringLiteral("init"), QStringLiteral("-q"), QStringLiteral("-b"), QStringLiteral("main")});
    write(repository.filePath(QStringLiteral("big.txt")), versions().base);
    commit(QStringLiteral("base"));
    git({QStringLiteral("checkout"), QStringLiteral("-q"), QStringLiteral("-b"), QStringLiteral("other")});
    write(repository.filePath(QStringLiteral("big.txt")), versions().theirs);
    commit(QStringLiteral("theirs"));
    git({QStringLiteral("checkout"), QStringLiteral("-q"), QStringLiteral("main")});
    write(repository.filePath(QStringLiteral("big.txt")), versions().ours);
    commit(QStringLiteral("ours"));
    git({QStringLiteral("merge"), QStringLiteral("-q"), QStringLiteral("other")});
    write(m_scratch.filePath(QStringLiteral("BASE.txt")), versions().base);
    write(m_scratch.filePath(QStringLiteral("LOCAL.txt")), versions().ours);
    write(m_scratch.filePath(QStringLiteral("REMOTE.txt")), versions().theirs);

    QProcessEnvironment application = m_environment;
    application.insert(QString::fromLatin1(vantry::MergeWindowScript::kEnvironment),
                       QStringLiteral("close,answer:1,answer:2"));
    m_application.setProcessEnvironment(application);
    m_application.start(binary("Vantry"), QStringList());
    m_ready = waitForListening();
  }

  ~MergetoolSession() {
    m_application.terminate();
    if (!m_application.waitForFinished(5000)) m_application.kill();
  }

  bool isReady() const { return m_ready; }

  // One request, as git makes it; the tool's exit code (253: not resolved).
  int runTool() const {
    QProcess tool;
    tool.setProcessEnvironment(m_environment);
    tool.setWorkingDirectory(m_repository.path());
    tool.start(binary("vantry"),
               {QStringLiteral("_mergetool"),
                QStringLiteral("--base=") + m_scratch.filePath(QStringLiteral("BASE.txt")),
                QStringLiteral("--local=") + m_scratch.filePath(QStringLiteral("LOCAL.txt")),
                QStringLiteral("--remote=") + m_scratch.filePath(QStringLiteral("REMOTE.txt")),
                QStringLiteral("--merged=big.txt")});
    if (!tool.waitForFinished(kTimeoutMs)) return -1;
    return tool.exitCode();
  }

 private:
  void git(const QStringList& arguments) const {
    QProcess process;
    process.setProcessEnvironment(m_environment);
    process.setWorkingDirectory(m_repository.path());
    process.start(QStringLiteral("git"), arguments);
    process.waitForFinished(kTimeoutMs);
  }
  void commit(const QString& message) const {
    git({QStringLiteral("add"), QStringLiteral("big.txt")});
    git({QStringLiteral("commit"), QStringLiteral("-q"), QStringLiteral("-m"), message});
  }
  static void write(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (file.open(QIODevice::WriteOnly)) file.write(bytes);
  }
  bool waitForListening() const {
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

  QTemporaryDir m_runtime;
  QTemporaryDir m_home;
  QTemporaryDir m_repository{QStringLiteral("/dev/shm/vantry-bench-mergetool-XXXXXX")};
  QTemporaryDir m_scratch;
  QProcessEnvironment m_environment;
  QProcess m_application;
  bool m_ready = false;
};

void MergetoolOpen(benchmark::State& state) {
  const MergetoolSession session;
  if (!session.isReady()) {
    state.SkipWithError("the application did not start");
    return;
  }
  for (auto _ : state) {
    const int code = session.runTool();
    if (code != 253) {
      state.SkipWithError("the tool did not end its request unresolved");
      return;
    }
  }
}
BENCHMARK(MergetoolOpen)->Unit(benchmark::kMillisecond)->UseRealTime();

void MergetoolOpenGitMergeFile(benchmark::State& state) {
  vantry::bench::runGitMergeFile(state, versions(), QStringLiteral("mergetool-open"));
}
BENCHMARK(MergetoolOpenGitMergeFile)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
