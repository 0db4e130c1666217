#include "GitCore/diff/CommitWrapperDiff.h"
#include "GitCore/diff/Diff.h"
#include "GitCore/git/CommitWrapper.h"
#include "GitCore/git/Repository.h"
#include "bench/BenchInputs.h"

#include <QProcess>
#include <QUrl>

#include <benchmark/benchmark.h>

#include <chrono>
#include <thread>

namespace {

// The whole diff of the largest commit, renames found and every patch
// loaded with its lines, as a view that shows all of it needs.
void CommitDiffFull(benchmark::State& state) {
  const auto input = vantry::bench::largeCommit();
  const auto repository = vantry::Repository::make(QUrl::fromLocalFile(input.repository), false);
  const auto commit = repository->commit(input.commit);
  std::int64_t lines = 0;
  size_t deltas = 0;
  for (auto _ : state) {
    const auto diff = commitDiff(commit->wrap(false), false, {}, true);
    const auto all = diff->sharedDeltas();
    deltas = all->size();
    lines = 0;
    for (const auto& delta : *all) {
      for (const auto& hunk : delta.patch.hunks) lines += std::int64_t(hunk.lines.size());
    }
    benchmark::DoNotOptimize(lines);
  }
  state.counters["files"] = double(deltas);
  state.counters["lines"] = double(lines);
}
BENCHMARK(CommitDiffFull)->Unit(benchmark::kMillisecond);

// The commit-diff service's complete answer: every delta, patches loaded
// within the populated-line budget.
void CommitDiffFuller(benchmark::State& state) {
  const auto input = vantry::bench::largeCommit();
  const auto repository = vantry::Repository::make(QUrl::fromLocalFile(input.repository), false);
  const auto commit = repository->commit(input.commit);
  for (auto _ : state) {
    const auto diff = commitDiff(commit->wrap(false), false, {}, true);
    benchmark::DoNotOptimize(diff->fullerDeltas(repository));
  }
}
BENCHMARK(CommitDiffFuller)->Unit(benchmark::kMillisecond);

// The same answer, each one asked of an idle process as CommitDiffViaService
// asks the service (a click on a commit): back to back, the computation
// finds its caches and the processor's clock still warm from the one before.
void CommitDiffFullerAfterAPause(benchmark::State& state) {
  const auto input = vantry::bench::largeCommit();
  const auto repository = vantry::Repository::make(QUrl::fromLocalFile(input.repository), false);
  const auto commit = repository->commit(input.commit);
  for (auto _ : state) {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const auto start = std::chrono::steady_clock::now();
    const auto diff = commitDiff(commit->wrap(false), false, {}, true);
    benchmark::DoNotOptimize(diff->fullerDeltas(repository));
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
}
BENCHMARK(CommitDiffFullerAfterAPause)->UseManualTime()->Unit(benchmark::kMillisecond);

// git's own patch of the same commit, in the same run.
void CommitDiffGitDiffTree(benchmark::State& state) {
  const auto input = vantry::bench::largeCommit();
  qint64 bytes = 0;
  for (auto _ : state) {
    QProcess git;
    git.setWorkingDirectory(input.repository);
    git.start(QStringLiteral("git"),
              {QStringLiteral("diff-tree"), QStringLiteral("-p"), QStringLiteral("-M"), input.commit});
    git.waitForFinished(-1);
    if (git.exitCode() != 0) {
      state.SkipWithError("git diff-tree failed");
      return;
    }
    bytes = git.readAllStandardOutput().size();
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["bytes"] = double(bytes);
}
BENCHMARK(CommitDiffGitDiffTree)->Unit(benchmark::kMillisecond);

}  // namespace
