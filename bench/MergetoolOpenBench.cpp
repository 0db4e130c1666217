// git's mergetool request for a conflicted file of 50,000 lines with 50
// conflicts: from starting "vantry _mergetool" with git's four files to the
// merge window's first paint of its three panes, measured as far as the
// tool's return: the window closes itself once it has painted (Don't
// Resolve, Don't Save), so each run includes the hand-off both ways and
// the close. The application runs offscreen for all runs, as it does when
// git calls the tool again. Run next to MergetoolOpenGitMergeFile, git
// merge-file -p of the same three versions.
#include "bench/BenchInputs.h"
#include "bench/MergetoolSession.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int kLines = 50000;
constexpr int kConflicts = 50;
constexpr std::uint32_t kSeed = 2024;

const vantry::bench::MergeVersions& versions() {
  static const vantry::bench::MergeVersions three =
      vantry::bench::conflictingVersions(kLines, kConflicts, kSeed);
  return three;
}

void MergetoolOpen(benchmark::State& state) {
  const vantry::bench::MergetoolSession session(versions(), QStringLiteral("big.txt"),
                                                QStringLiteral("close,answer:1,answer:2"));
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
