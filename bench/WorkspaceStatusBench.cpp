#include "GitCore/diff/Diff.h"
#include "GitCore/diff/WorkspaceDiff.h"
#include "GitCore/diff/WorkspaceFileStatuses.h"
#include "GitCore/git/Repository.h"
#include "bench/BenchInputs.h"

#include <QProcess>
#include <QUrl>

#include <benchmark/benchmark.h>

namespace {

// The working-copy diff as the working-copy diff service builds it (the
// candidate-path pre-scan, then libgit2 on those paths), listed.
void WorkspaceStatus(benchmark::State& state) {
  const QString folder = vantry::bench::workTree();
  const auto repository = vantry::Repository::make(QUrl::fromLocalFile(folder), false);
  size_t changed = 0;
  for (auto _ : state) {
    const auto diff = vantry::workspaceDiff(repository);
    changed = diff ? diff->liteDeltas().size() : 0;
    benchmark::DoNotOptimize(changed);
  }
  state.counters["changed"] = double(changed);
}
BENCHMARK(WorkspaceStatus)->Unit(benchmark::kMillisecond);

// libgit2's own full status pass over the same work tree, for reference.
void WorkspaceStatusLibGit(benchmark::State& state) {
  const QString folder = vantry::bench::workTree();
  const auto repository = vantry::Repository::make(QUrl::fromLocalFile(folder), false);
  size_t changed = 0;
  for (auto _ : state) {
    changed = vantry::workspaceFileStatuses(*repository, false, false).size();
    benchmark::DoNotOptimize(changed);
  }
  state.counters["changed"] = double(changed);
}
BENCHMARK(WorkspaceStatusLibGit)->Unit(benchmark::kMillisecond);

// git's status of the same work tree, in the same run.
void WorkspaceStatusGitPorcelain(benchmark::State& state) {
  const QString folder = vantry::bench::workTree();
  qint64 changed = 0;
  for (auto _ : state) {
    QProcess git;
    git.setWorkingDirectory(folder);
    git.start(QStringLiteral("git"), {QStringLiteral("status"), QStringLiteral("--porcelain")});
    git.waitForFinished(-1);
    if (git.exitCode() != 0) {
      state.SkipWithError("git status failed");
      return;
    }
    changed = git.readAllStandardOutput().count('\n');
    benchmark::DoNotOptimize(changed);
  }
  state.counters["changed"] = double(changed);
}
BENCHMARK(WorkspaceStatusGitPorcelain)->Unit(benchmark::kMillisecond);

}  // namespace
