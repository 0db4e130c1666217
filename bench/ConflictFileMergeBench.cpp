#include "bench/BenchInputs.h"

#include "GitCore/git/FileMerge.h"

#include <benchmark/benchmark.h>

// Merging a conflicted 100,000-line file, next to "git merge-file -p" on the
// same three versions, measured in the same run.

namespace {

constexpr int kLines = 100000;
// About one line in this many differs on each side; where both sides touch
// the same region the merge writes conflict markers.
constexpr int kEditEvery = 40;

struct Versions {
  QByteArray ancestor = vantry::bench::generatedText(kLines, 141);
  QByteArray ours = vantry::bench::editedText(ancestor, kEditEvery, 1);
  QByteArray theirs = vantry::bench::editedText(ancestor, kEditEvery, 2);
};

const Versions& versions() {
  static const Versions three;
  return three;
}

void ConflictFileMerge(benchmark::State& state) {
  const Versions& v = versions();
  qsizetype size = 0;
  for (auto _ : state) {
    const std::optional<QByteArray> merged = vantry::FileMerge::mergedData(v.ancestor, v.ours, v.theirs);
    if (!merged || !merged->contains("<<<<<<< file.txt")) {
      state.SkipWithError("the versions gave no conflicted merge");
      return;
    }
    size = merged->size();
    benchmark::DoNotOptimize(merged->constData());
  }
  state.counters["mergedBytes"] = double(size);
}
BENCHMARK(ConflictFileMerge)->Unit(benchmark::kMillisecond)->UseRealTime();

void ConflictFileMergeGitMergeFile(benchmark::State& state) {
  const Versions& v = versions();
  const QString ancestor =
      vantry::bench::fileWithContents(QStringLiteral("conflict-merge-ancestor.txt"), v.ancestor);
  const QString ours = vantry::bench::fileWithContents(QStringLiteral("conflict-merge-ours.txt"), v.ours);
  const QString theirs =
      vantry::bench::fileWithContents(QStringLiteral("conflict-merge-theirs.txt"), v.theirs);
  for (auto _ : state) {
    const std::optional<qsizetype> size = vantry::bench::gitMergeFile(ours, ancestor, theirs);
    if (!size) {
      state.SkipWithError("git merge-file did not run");
      return;
    }
    benchmark::DoNotOptimize(*size);
  }
}
// Wall time: the work happens in the child process.
BENCHMARK(ConflictFileMergeGitMergeFile)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
