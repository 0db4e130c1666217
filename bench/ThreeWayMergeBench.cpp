#include "bench/BenchInputs.h"

#include "GitCore/git/FileMerge.h"
#include "Keel2Core/merge/ConflictDeconstruction.h"
#include "Keel2Core/merge/MergeResultBuilder.h"
#include "Keel2Core/merge/MergeToolData.h"
#include "Keel2Core/merge/RegionMerge.h"

#include <benchmark/benchmark.h>

// The three aligned merge panes of a 50,000-line file with 200 conflicts
// (the merge input and the merge result builder), next to "git merge-file
// -p" on the same three versions in the same run. The panes report their
// peak resident memory growth in KiB ("peakKiB").

namespace {

constexpr int kLines = 50000;
constexpr int kConflicts = 200;

struct Inputs {
  vantry::bench::MergeVersions versions = vantry::bench::conflictingVersions(kLines, kConflicts, 151);
  // The pre-merged middle as the mergetool gets it: libgit2's file merge.
  QString left = QString::fromUtf8(versions.ours);
  QString middle = QString::fromUtf8(
      vantry::FileMerge::mergedData(versions.base, versions.ours, versions.theirs).value_or(QByteArray()));
  QString right = QString::fromUtf8(versions.theirs);
};

const Inputs& inputs() {
  static const Inputs three;
  return three;
}

// `refining` false merges every region without the refinement of its
// unmatched triples, so the difference of the two runs is its cost.
void mergePanes(benchmark::State& state, bool refining) {
  const Inputs& in = inputs();
  if (in.middle.count(QStringLiteral("\n<<<<<<< ")) != kConflicts) {
    state.SkipWithError("the versions do not merge with the expected conflicts");
    return;
  }
  vantry::bench::resetPeakMemory();
  const long before = vantry::bench::peakMemoryKiB();
  std::int64_t conflicts = 0;
  for (auto _ : state) {
    const std::optional<vantry::MergeToolData> data =
        vantry::buildMergeToolData(in.left, in.middle, in.right, vantry::ConflictMarkers::defaultMarkers(),
                                   std::nullopt, vantry::Encoding::utf8());
    if (!data) {
      state.SkipWithError("no merge input");
      return;
    }
    const vantry::MergeToolAttributedStrings panes =
        refining ? vantry::buildMergeToolAttributedStrings(*data)
                 : vantry::buildMergeToolAttributedStrings(
                       *data, vantry::deconstructConflicts(*data),
                       [&data](const vantry::TextSlice& left, const vantry::TextSlice& middle,
                               const vantry::TextSlice& right) {
                         return vantry::mergeRegion(left, middle, right, data->conflictMarkers, false);
                       });
    conflicts = panes.conflictCount();
    benchmark::DoNotOptimize(panes.middle->length());
  }
  state.counters["conflicts"] = double(conflicts);
  state.counters["peakKiB"] = double(vantry::bench::peakMemoryKiB() - before);
}
void ThreeWayMerge(benchmark::State& state) { mergePanes(state, true); }
BENCHMARK(ThreeWayMerge)->Unit(benchmark::kMillisecond)->UseRealTime();

void ThreeWayMergeWithoutRefinement(benchmark::State& state) { mergePanes(state, false); }
BENCHMARK(ThreeWayMergeWithoutRefinement)->Unit(benchmark::kMillisecond)->UseRealTime();

void ThreeWayMergeGitMergeFile(benchmark::State& state) {
  vantry::bench::runGitMergeFile(state, inputs().versions, QStringLiteral("50k"));
}
// Wall time: the work happens in the child process.
BENCHMARK(ThreeWayMergeGitMergeFile)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
