#include "GitCore/git/Repository.h"
#include "GitCore/git/RevWalk.h"
#include "bench/BenchInputs.h"

#include <QProcess>
#include <QUrl>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

namespace {

class BenchClient : public vantry::RevWalkClient {};

// The history view's order: no parent before its children, newest first.
// Every commit reachable from HEAD is pulled, as a commit list does.
void RevWalkTopoTime(benchmark::State& state) {
  const QUrl url = QUrl::fromLocalFile(vantry::bench::repository(50000));
  const std::shared_ptr<vantry::Repository> repository = vantry::Repository::make(url, false);
  auto client = std::make_shared<BenchClient>();
  int64_t commits = 0;
  for (auto _ : state) {
    vantry::RevWalk walk(repository);
    walk.setSorting(vantry::RevWalkOptions::topological() | vantry::RevWalkOptions::time(), client);
    walk.pushHead();
    commits = 0;
    while (walk.next(client.get())) ++commits;
    benchmark::DoNotOptimize(commits);
  }
  state.counters["commits"] = double(commits);
  state.SetItemsProcessed(state.iterations() * commits);
}
BENCHMARK(RevWalkTopoTime)->Unit(benchmark::kMillisecond);

// The same walk by git itself, in the same run, for comparison.
void RevWalkGitRevListTopoDate(benchmark::State& state) {
  const QString folder = vantry::bench::repository(50000);
  int64_t commits = 0;
  for (auto _ : state) {
    QProcess git;
    git.setWorkingDirectory(folder);
    git.start(QStringLiteral("git"), {QStringLiteral("rev-list"), QStringLiteral("--topo-order"),
                                      QStringLiteral("--date-order"), QStringLiteral("HEAD")});
    git.waitForFinished(-1);
    if (git.exitCode() != 0) {
      state.SkipWithError("git rev-list failed");
      return;
    }
    commits = git.readAllStandardOutput().count('\n');
    benchmark::DoNotOptimize(commits);
  }
  state.counters["commits"] = double(commits);
  state.SetItemsProcessed(state.iterations() * commits);
}
BENCHMARK(RevWalkGitRevListTopoDate)->Unit(benchmark::kMillisecond);

}  // namespace
