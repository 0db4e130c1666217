#include "GitCore/git/Repository.h"
#include "GitCore/git/RevWalk.h"
#include "GitCore/git/TreeCache.h"
#include "GitCore/history/CommitRowItemSequence.h"
#include "GitCore/history/CommitSequence.h"
#include "GitCore/history/PathFilteredCommits.h"
#include "GitCore/repository/CommitFilter.h"
#include "bench/BenchInputs.h"

#include <QProcess>

#include <benchmark/benchmark.h>

namespace {

// As large as a big real project's history.
constexpr int kCommits = 100000;

// Argument of every benchmark here: with (1) or without (0) the
// commit-graph, for this process and for the git peer alike.
bool withGraph(const benchmark::State& state) { return state.range(0) != 0; }

std::shared_ptr<vantry::Repository> openBenchRepository(const benchmark::State& state) {
  return vantry::bench::openRepository(vantry::bench::repository(kCommits), withGraph(state));
}

// Rows with lanes and colours for all branches and tags, as the history
// view builds them; `limit` rows at most (0: every row).
int64_t buildRows(const std::shared_ptr<vantry::Repository>& repository, int64_t limit) {
  auto walk = std::make_shared<vantry::RevWalk>(repository);
  auto commits = vantry::CommitSequence::make(walk);
  vantry::CommitRowItemSequence rows(commits, nullptr, true, repository, std::nullopt);
  int64_t count = 0;
  while ((limit == 0 || count < limit) && rows.next()) ++count;
  return count;
}

QString runGit(const QStringList& arguments, benchmark::State& state) {
  QProcess git;
  git.setWorkingDirectory(vantry::bench::repository(kCommits));
  git.start(QStringLiteral("git"), vantry::bench::gitGraphOptions(withGraph(state)) + arguments);
  git.waitForFinished(-1);
  if (git.exitCode() != 0) state.SkipWithError("git failed");
  return QString::fromUtf8(git.readAllStandardOutput());
}

void HistoryFirstChunk(benchmark::State& state) {
  const auto repository = openBenchRepository(state);
  int64_t rows = 0;
  for (auto _ : state) rows = buildRows(repository, 200);
  state.counters["rows"] = double(rows);
}
BENCHMARK(HistoryFirstChunk)->ArgName("graph")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

void HistoryAllRows(benchmark::State& state) {
  const auto repository = openBenchRepository(state);
  int64_t rows = 0;
  for (auto _ : state) rows = buildRows(repository, 0);
  state.counters["rows"] = double(rows);
  state.SetItemsProcessed(state.iterations() * rows);
}
BENCHMARK(HistoryAllRows)->ArgName("graph")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// The rows start where the history view's do: HEAD, the branches, the
// remote branches and the tags.
const QStringList kGitGraph{
    QStringLiteral("log"),          QStringLiteral("--graph"),   QStringLiteral("--topo-order"),
    QStringLiteral("--date-order"), QStringLiteral("--oneline"), QStringLiteral("HEAD"),
    QStringLiteral("--branches"),   QStringLiteral("--remotes"), QStringLiteral("--tags")};

void HistoryFirstChunkGit(benchmark::State& state) {
  for (auto _ : state)
    benchmark::DoNotOptimize(
        runGit(kGitGraph + QStringList{QStringLiteral("-n"), QStringLiteral("200")}, state));
}
BENCHMARK(HistoryFirstChunkGit)->ArgName("graph")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

void HistoryAllRowsGit(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(runGit(kGitGraph, state));
}
BENCHMARK(HistoryAllRowsGit)->ArgName("graph")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// The newest name of the file most recently renamed, else the first file:
// found once a run, since on a real repository the search walks much of
// the history.
QString renamedPath(benchmark::State& state) {
  static const QString path = [&state] {
    const QString renamed = runGit({QStringLiteral("log"), QStringLiteral("-M"),
                                    QStringLiteral("--diff-filter=R"), QStringLiteral("--name-only"),
                                    QStringLiteral("--format="), QStringLiteral("-n"), QStringLiteral("1")},
                                   state)
                                .trimmed();
    if (!renamed.isEmpty()) return renamed.split(QLatin1Char('\n')).first();
    return runGit({QStringLiteral("ls-files")}, state).split(QLatin1Char('\n')).first();
  }();
  return path;
}

void FileHistoryWithRenames(benchmark::State& state) {
  const auto repository = openBenchRepository(state);
  const QString path = renamedPath(state);
  int64_t kept = 0;
  vantry::bench::resetPeakMemory();
  const long before = vantry::bench::peakMemoryKiB();
  for (auto _ : state) {
    // The walk and the checks of a filtered history list, as the list's
    // background work runs them.
    auto filter =
        vantry::CommitFilter::make(vantry::Source::referenceNames({QStringLiteral("HEAD")}), {path});
    auto treeCache = std::make_shared<vantry::TreeCache>(repository);
    treeCache->setCountLimit(10000);
    treeCache->setTotalCostLimit(3000000);
    auto walk = std::make_shared<vantry::RevWalk>(repository);
    auto commits =
        vantry::CommitSequence::make(walk, filter->source(), vantry::RevWalkOptions::topological());
    vantry::PathFilteredCommits included(commits, filter, treeCache);
    kept = 0;
    while (included.next()) ++kept;
  }
  state.counters["commits"] = double(kept);
  // What the walks added to the process's peak, beside git's whole peak
  // (measured outside: /usr/bin/time -f %M).
  state.counters["peakKiB"] = double(vantry::bench::peakMemoryKiB() - before);
}
BENCHMARK(FileHistoryWithRenames)->ArgName("graph")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

void FileHistoryWithRenamesGit(benchmark::State& state) {
  const QString path = renamedPath(state);
  QString kept;
  for (auto _ : state) {
    kept = runGit({QStringLiteral("log"), QStringLiteral("--follow"), QStringLiteral("--oneline"),
                   QStringLiteral("--"), path},
                  state);
    benchmark::DoNotOptimize(kept);
  }
  // Beside the filter's count, so that a run shows whether the lists agree.
  state.counters["commits"] = double(kept.count(QLatin1Char('\n')));
}
BENCHMARK(FileHistoryWithRenamesGit)->ArgName("graph")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

}  // namespace
