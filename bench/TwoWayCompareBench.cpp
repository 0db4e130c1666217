#include "bench/BenchInputs.h"

#include "Keel2Core/compare/AttributedStringPair.h"
#include "Keel2Core/compare/TwoWayComparison.h"

#include "GitCore/diff/Diff.h"
#include "GitCore/diff/PatchGenerator.h"
#include "GitCore/git/LibGitScope.h"
#include "GitCore/git/Repository.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QUrl>
#include <QtConcurrent/QtConcurrentMap>

#include <benchmark/benchmark.h>

#include <numeric>
#include <string>
#include <vector>

// A two-way comparison of two 100,000-line source files that differ in about
// 2% of their lines (scattered edits and a few moved blocks), with the
// word-level marks of every changed segment, next to `git diff --no-index
// --patience --word-diff=porcelain` and `diff -u` on the same pair in the
// same run. Each reports its peak resident memory in KiB ("peakKiB").

namespace {

const std::pair<QString, QString>& inputFiles() { return vantry::bench::twoWayCompareFiles(); }

void runReference(benchmark::State& state, std::vector<std::string> command) {
  const auto& [left, right] = inputFiles();
  command.push_back(left.toStdString());
  command.push_back(right.toStdString());
  long peak = 0;
  for (auto _ : state) {
    const long used = vantry::bench::peakOfCommand(command);
    if (used < 0) state.SkipWithError("command failed");
    peak = std::max(peak, used);
  }
  state.counters["peakKiB"] = double(peak);
}

}  // namespace

// The comparison of the two files as the difftool document asks for it
// (patience and minimal line diff, per-side encodings, resplit), then the
// word marks of every changed segment; false when there was no result.
bool compareWithMarks(const std::shared_ptr<vantry::Repository>& repository, std::size_t& segments,
                      std::size_t& marks) {
  const auto& [leftPath, rightPath] = inputFiles();
  const vantry::DiffToolResult compared =
      vantry::compareFiles(leftPath, rightPath, QStringLiteral("source.txt"), repository);
  const auto* result = std::get_if<vantry::DiffToolAttributedStrings>(&compared);
  if (!result) return false;
  const vantry::AttributedStringPair texts{std::make_shared<platform::AttributedString>(*result->left),
                                           std::make_shared<platform::AttributedString>(*result->right),
                                           false};
  const auto pairs = texts.segmentPairs();
  segments = pairs.size();
  // The changed segments' marks are computed on the pool, as the panes do.
  std::vector<const vantry::SegmentPair*> changed;
  for (const vantry::SegmentPair& pair : pairs) {
    if (pair.type() != vantry::SegmentType::context) changed.push_back(&pair);
  }
  const QList<std::size_t> counts = QtConcurrent::blockingMapped<QList<std::size_t>>(
      changed, [](const vantry::SegmentPair* pair) -> std::size_t {
        const auto ranges = pair->computeMiniDiffs(false);
        return ranges ? ranges->first.size() + ranges->second.size() : 0;
      });
  marks = std::accumulate(counts.begin(), counts.end(), std::size_t(0));
  return true;
}

static void TwoWayCompare(benchmark::State& state) {
  const auto repository = vantry::bench::emptyRepository(QStringLiteral("two-way-repository"));
  inputFiles();
  const long before = [] {
    vantry::bench::resetPeakMemory();
    return vantry::bench::peakMemoryKiB();
  }();
  std::size_t marks = 0;
  std::size_t segments = 0;
  for (auto _ : state) {
    if (!compareWithMarks(repository, segments, marks)) {
      state.SkipWithError("no result");
      break;
    }
    benchmark::DoNotOptimize(marks);
  }
  state.counters["segments"] = double(segments);
  state.counters["wordMarks"] = double(marks);
  state.counters["peakKiB"] = double(vantry::bench::peakMemoryKiB());
  state.counters["baseKiB"] = double(before);
}
BENCHMARK(TwoWayCompare)->Unit(benchmark::kMillisecond)->UseRealTime();

// The memory one comparison needs, as a process of its own would hold it
// beyond its start: the peak growth of a comparison made after the memory
// that earlier ones freed went back ("comparisonPeakKiB", the largest of
// the iterations). Repeated comparisons in one process also keep what the
// allocator holds on to between them, which TwoWayCompare's figure shows.
static void TwoWayCompareOnePeak(benchmark::State& state) {
  const auto repository = vantry::bench::emptyRepository(QStringLiteral("two-way-repository"));
  inputFiles();
  std::size_t marks = 0;
  std::size_t segments = 0;
  long growth = 0;
  for (auto _ : state) {
    state.PauseTiming();
    vantry::bench::resetPeakMemory();
    const long before = vantry::bench::peakMemoryKiB();
    state.ResumeTiming();
    if (!compareWithMarks(repository, segments, marks)) {
      state.SkipWithError("no result");
      break;
    }
    growth = std::max(growth, vantry::bench::peakMemoryKiB() - before);
  }
  state.counters["comparisonPeakKiB"] = double(growth);
}
BENCHMARK(TwoWayCompareOnePeak)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// The line diff alone, the buffer diff of the two files as the comparison
// asks for it; `viaLibGit` runs libgit2's instead of the one the engine uses.
static void lineDiff(benchmark::State& state, bool viaLibGit) {
  // The engines keep libgit2 set up; without this each call would set it up
  // and tear it down again.
  const vantry::LibGitScope library;
  const auto& [leftPath, rightPath] = inputFiles();
  const auto bytes = [](const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  };
  const QByteArray left = bytes(leftPath);
  const QByteArray right = bytes(rightPath);
  std::size_t hunks = 0;
  for (auto _ : state) {
    const auto deltas = vantry::Diff::withTextDiffOptions(
        QStringLiteral("source.txt"), true, false, [&](git_diff_options* options) {
          const auto diff = viaLibGit ? vantry::PatchGenerator::libGitPatchForBuffers
                                      : vantry::PatchGenerator::patchForBuffers;
          return diff(left, right, QStringLiteral("source.txt"), QStringLiteral("source.txt"), *options,
                      vantry::Encoding::utf8());
        });
    hunks = deltas.empty() ? 0 : deltas.front().patch.hunks.size();
    benchmark::DoNotOptimize(hunks);
  }
  state.counters["hunks"] = double(hunks);
}

static void TwoWayCompareLineDiff(benchmark::State& state) { lineDiff(state, false); }
BENCHMARK(TwoWayCompareLineDiff)->Unit(benchmark::kMillisecond)->UseRealTime();

static void TwoWayCompareLineDiffLibGit2(benchmark::State& state) { lineDiff(state, true); }
BENCHMARK(TwoWayCompareLineDiffLibGit2)->Unit(benchmark::kMillisecond)->UseRealTime();

static void TwoWayCompareGitWordDiff(benchmark::State& state) {
  runReference(state, {"git", "diff", "--no-index", "--patience", "--word-diff=porcelain", "--no-color"});
}
BENCHMARK(TwoWayCompareGitWordDiff)->Unit(benchmark::kMillisecond)->UseRealTime();

static void TwoWayCompareDiffU(benchmark::State& state) { runReference(state, {"diff", "-u"}); }
BENCHMARK(TwoWayCompareDiffU)->Unit(benchmark::kMillisecond)->UseRealTime();
