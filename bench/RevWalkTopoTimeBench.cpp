#include "GitCore/git/Repository.h"
#include "GitCore/git/RevWalk.h"
#include "bench/BenchInputs.h"

#include <QProcess>

#include <benchmark/benchmark.h>

namespace {

// As large as a big real project's history.
constexpr int kCommits = 100000;

class BenchClient : public vantry::RevWalkClient {};

// The history view's order: no parent before its children, newest first.
// Every commit reachable from HEAD is pulled, as a commit list does.
// Argument: with (1) or without (0) the commit-graph.
void RevWalkTopoTime(benchmark::State& state) {
  const std::shared_ptr<vantry::Repository> repository =
      vantry::bench::openRepository(vantry::bench::repository(kCommits), state.range(0) != 0);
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
BENCHMARK(RevWalkTopoTime)->ArgName("graph")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// The same walk by git itself, in the same run, for comparison.
void RevWalkGitRevListTopoDate(benchmark::State& state) {
  const QString folder = vantry::bench::repository(kCommits);
  const QStringList arguments = vantry::bench::gitGraphOptions(state.range(0) != 0) +
                                QStringList{QStringLiteral("rev-list"), QStringLiteral("--topo-order"),
                                            QStringLiteral("--date-order"), QStringLiteral("HEAD")};
  int64_t commits = 0;
  for (auto _ : state) {
    QProcess git;
    git.setWorkingDirectory(folder);
    git.start(QStringLiteral("git"), arguments);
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
BENCHMARK(RevWalkGitRevListTopoDate)->ArgName("graph")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

}  // namespace
