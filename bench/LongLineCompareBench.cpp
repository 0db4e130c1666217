#include "bench/BenchInputs.h"

#include "Keel2Core/compare/AttributedStringPair.h"
#include "Keel2Core/compare/TwoWayComparison.h"

#include "GitCore/git/Repository.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

// Two files that each hold one giant line (5 MB, and 50 MB), compared as the
// comparison window compares them: the difftool document's comparison, then
// the word marks of every changed segment pair in order, as the panes' own
// pass makes them. Next to it, in the same run, `git diff --no-index` of the
// same pair, as a line diff and as a word diff. Each reports its peak
// resident memory in KiB: "peakKiB" is the growth of this process over the
// comparison (the inputs' bytes are read inside it), the git runs' their
// own peak.

namespace {

std::pair<QString, QString> inputFiles(const benchmark::State& state) {
  return vantry::bench::longLineCompareFiles(qsizetype(state.range(0)));
}

void LongLineCompare(benchmark::State& state) {
  const auto repository = vantry::bench::emptyRepository(QStringLiteral("long-line-repository"));
  const auto [leftPath, rightPath] = inputFiles(state);
  std::size_t segments = 0;
  std::size_t marks = 0;
  long growth = 0;
  for (auto _ : state) {
    state.PauseTiming();
    vantry::bench::resetPeakMemory();
    const long before = vantry::bench::peakMemoryKiB();
    state.ResumeTiming();
    const vantry::DiffToolResult compared =
        vantry::compareFiles(leftPath, rightPath, QStringLiteral("long-line.txt"), repository);
    const auto* result = std::get_if<vantry::DiffToolAttributedStrings>(&compared);
    if (!result) {
      state.SkipWithError("no result");
      return;
    }
    const vantry::AttributedStringPair texts{std::make_shared<platform::AttributedString>(*result->left),
                                             std::make_shared<platform::AttributedString>(*result->right),
                                             false};
    marks = vantry::bench::wordMarkCount(texts, &segments);
    benchmark::DoNotOptimize(marks);
    growth = std::max(growth, vantry::bench::peakMemoryKiB() - before);
  }
  state.counters["segments"] = double(segments);
  state.counters["wordMarks"] = double(marks);
  state.counters["peakKiB"] = double(growth);
}
BENCHMARK(LongLineCompare)
    ->Arg(5'000'000)
    ->Arg(50'000'000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

void runGit(benchmark::State& state, std::vector<std::string> command) {
  const auto [left, right] = inputFiles(state);
  command.push_back(left.toStdString());
  command.push_back(right.toStdString());
  long peak = 0;
  for (auto _ : state) {
    const long used = vantry::bench::peakOfCommand(command);
    if (used < 0) {
      state.SkipWithError("git failed");
      return;
    }
    peak = std::max(peak, used);
  }
  state.counters["peakKiB"] = double(peak);
}

void LongLineCompareGit(benchmark::State& state) {
  runGit(state, {"git", "diff", "--no-index", "--no-color"});
}
BENCHMARK(LongLineCompareGit)
    ->Arg(5'000'000)
    ->Arg(50'000'000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

void LongLineCompareGitWordDiff(benchmark::State& state) {
  runGit(state, {"git", "diff", "--no-index", "--no-color", "--word-diff=porcelain"});
}
BENCHMARK(LongLineCompareGitWordDiff)
    ->Arg(5'000'000)
    ->Arg(50'000'000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

}  // namespace
