#include "bench/BenchInputs.h"

#include "GitCore/git/Repository.h"

#include <QCoreApplication>
#include <QProcess>

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

extern char** environ;

// The engines as whole processes on small inputs, where start-up and exit
// weigh most: one comparison of two 10,000-line files with its word marks
// (vantry-engine-driver compare) next to `git diff --no-index --patience
// --word-diff=porcelain`, and one merge of three 10,000-line versions with
// 40 conflicts (vantry-engine-driver merge) next to `git merge-file -p`.
// Every process runs in the same empty repository, whose attributes the
// driver reads as the difftool would; the times are wall-clock, spawn to
// exit.

namespace {

QString startupRepository() {
  static const QString folder = [] {
    const auto repository = vantry::bench::emptyRepository(QStringLiteral("startup-repository"));
    return repository->url().toLocalFile();
  }();
  return folder;
}

QString driverPath() {
  return QCoreApplication::applicationDirPath() + QStringLiteral("/vantry-engine-driver");
}

// Runs `command` in the start-up repository with its output discarded;
// answers its exit code, or -1 when it did not run to its end.
int runProcess(const std::vector<std::string>& command) {
  std::vector<char*> argv;
  for (const std::string& argument : command) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  const std::string folder = startupRepository().toStdString();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  pid_t child = 0;
  const int spawned = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  if (spawned != 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// The loop over one command; `accepted` is the highest exit code that is not
// a failure (git diff exits 1 for a difference, git merge-file with the
// number of conflicts).
void runWhole(benchmark::State& state, const std::vector<std::string>& command, int accepted) {
  for (auto _ : state) {
    const int code = runProcess(command);
    if (code < 0 || code > accepted) {
      state.SkipWithError("the process failed");
      return;
    }
  }
}

// The driver's summary line, from one run outside the timing, as the
// benchmark's label; empty when it failed.
QString driverSummary(const QStringList& arguments) {
  QProcess driver;
  driver.setWorkingDirectory(startupRepository());
  driver.start(driverPath(), arguments);
  if (!driver.waitForFinished(-1) || driver.exitStatus() != QProcess::NormalExit || driver.exitCode() != 0)
    return QString();
  return QString::fromUtf8(driver.readAllStandardOutput()).trimmed();
}

void runDriver(benchmark::State& state, const QStringList& arguments) {
  const QString summary = driverSummary(arguments);
  if (summary.isEmpty()) {
    state.SkipWithError("vantry-engine-driver failed");
    return;
  }
  std::vector<std::string> command{driverPath().toStdString()};
  for (const QString& argument : arguments) command.push_back(argument.toStdString());
  runWhole(state, command, 0);
  state.SetLabel(summary.toStdString());
}

void EngineStartupCompare(benchmark::State& state) {
  const auto& [left, right] = vantry::bench::engineStartupCompareFiles();
  runDriver(state, {QStringLiteral("compare"), left, right});
}
BENCHMARK(EngineStartupCompare)->Unit(benchmark::kMillisecond)->UseRealTime();

void EngineStartupCompareGit(benchmark::State& state) {
  const auto& [left, right] = vantry::bench::engineStartupCompareFiles();
  runWhole(state,
           {"git", "diff", "--no-index", "--patience", "--word-diff=porcelain", "--no-color",
            left.toStdString(), right.toStdString()},
           1);
}
BENCHMARK(EngineStartupCompareGit)->Unit(benchmark::kMillisecond)->UseRealTime();

void EngineStartupMerge(benchmark::State& state) {
  const vantry::bench::MergeFiles& files = vantry::bench::engineStartupMergeFiles();
  runDriver(state, {QStringLiteral("merge"), files.ours, files.base, files.theirs});
}
BENCHMARK(EngineStartupMerge)->Unit(benchmark::kMillisecond)->UseRealTime();

void EngineStartupMergeGit(benchmark::State& state) {
  const vantry::bench::MergeFiles& files = vantry::bench::engineStartupMergeFiles();
  runWhole(state,
           {"git", "merge-file", "-p", files.ours.toStdString(), files.base.toStdString(),
            files.theirs.toStdString()},
           127);
}
BENCHMARK(EngineStartupMergeGit)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
