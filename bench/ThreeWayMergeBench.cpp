#include "bench/BenchInputs.h"

#include "GitCore/git/FileMerge.h"
#include "Keel2Core/compare/AttributedStringPair.h"
#include "Keel2Core/merge/ConflictDeconstruction.h"
#include "Keel2Core/merge/MergeResultBuilder.h"
#include "Keel2Core/merge/MergeToolData.h"
#include "Keel2Core/merge/RegionMerge.h"

#include <QProcess>
#include <QtConcurrent/QtConcurrentRun>

#include <benchmark/benchmark.h>

// The three aligned merge panes of a 50,000-line file with 200 conflicts
// (the merge input and the merge result builder), next to "git merge-file
// -p" on the same three versions in the same run. The engine driver's merge
// of three 10,000-line versions with 40 conflicts, its middle made once,
// times the work the process does after git's file merge. The panes report their
// peak resident memory growth in KiB ("peakKiB"). The million-line merge
// reports the same growth, this process's peak ("processPeakKiB", run it on
// its own for a meaningful figure), and git's peak ("gitPeakKiB").

namespace {

constexpr int kLines = 50000;
constexpr int kConflicts = 200;

struct Inputs {
  Inputs(int lines, int conflicts, std::uint32_t seed)
      : versions(vantry::bench::conflictingVersions(lines, conflicts, seed)),
        left(QString::fromUtf8(versions.ours)),
        // The pre-merged middle as the mergetool gets it: libgit2's file merge.
        middle(QString::fromUtf8(vantry::FileMerge::mergedData(versions.base, versions.ours, versions.theirs)
                                     .value_or(QByteArray()))),
        right(QString::fromUtf8(versions.theirs)) {}
  vantry::bench::MergeVersions versions;
  QString left;
  QString middle;
  QString right;
};

const Inputs& inputs() {
  static const Inputs three(kLines, kConflicts, 151);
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

// The driver's 10,000-line versions with 40 conflicts.
const Inputs& startupInputs() {
  static const Inputs three(10000, 40, 108);
  return three;
}

// The side panes' word marks as the driver counts them: one task on the
// pool refines the changed segment pairs in order.
std::size_t wordMarkCount(const vantry::MergeToolAttributedStrings& panes) {
  const vantry::AttributedStringPair texts{std::make_shared<platform::AttributedString>(*panes.left),
                                           std::make_shared<platform::AttributedString>(*panes.right), false};
  return QtConcurrent::run([&texts] { return vantry::bench::wordMarkCount(texts); }).result();
}

// The merge input, the three panes and the side panes' word marks, each
// step on the pool as the driver runs it.
void ThreeWayMergeStartupInput(benchmark::State& state) {
  const Inputs& in = startupInputs();
  if (in.middle.count(QStringLiteral("\n<<<<<<< ")) != 40) {
    state.SkipWithError("the versions do not merge with the expected conflicts");
    return;
  }
  std::size_t marks = 0;
  for (auto _ : state) {
    const std::optional<vantry::MergeToolAttributedStrings> panes =
        QtConcurrent::run([&in]() -> std::optional<vantry::MergeToolAttributedStrings> {
          const std::optional<vantry::MergeToolData> data = vantry::buildMergeToolData(
              in.left, in.middle, in.right, vantry::ConflictMarkers::defaultMarkers(), std::nullopt,
              vantry::Encoding::utf8());
          if (!data) return std::nullopt;
          return vantry::buildMergeToolAttributedStrings(*data);
        }).result();
    if (!panes) {
      state.SkipWithError("no merge input");
      return;
    }
    marks = wordMarkCount(*panes);
  }
  state.counters["wordMarks"] = double(marks);
}
BENCHMARK(ThreeWayMergeStartupInput)->Unit(benchmark::kMillisecond)->UseRealTime();

constexpr int kMillionLines = 1000000;
constexpr int kMillionConflicts = 4000;

const Inputs& millionInputs() {
  static const Inputs three(kMillionLines, kMillionConflicts, 152);
  return three;
}

// git's peak resident set in KiB for "git merge-file -p" of the three
// files, through /usr/bin/time; -1 when it did not run.
long gitMergeFilePeakKiB(const QString& ours, const QString& base, const QString& theirs) {
  QProcess timed;
  timed.setStandardOutputFile(QProcess::nullDevice());
  timed.start(QStringLiteral("/usr/bin/time"),
              {QStringLiteral("-f"), QStringLiteral("%M"), QStringLiteral("git"),
               QStringLiteral("merge-file"), QStringLiteral("-p"), ours, base, theirs});
  if (!timed.waitForFinished(-1) || timed.exitStatus() != QProcess::NormalExit) return -1;
  const QList<QByteArray> lines = timed.readAllStandardError().trimmed().split('\n');
  bool ok = false;
  const long peak = lines.isEmpty() ? -1 : lines.back().toLong(&ok);
  return ok ? peak : -1;
}

void ThreeWayMergeMillionLines(benchmark::State& state) {
  const Inputs& in = millionInputs();
  if (in.middle.count(QStringLiteral("\n<<<<<<< ")) != kMillionConflicts) {
    state.SkipWithError("the versions do not merge with the expected conflicts");
    return;
  }
  vantry::bench::resetPeakMemory();
  const long before = vantry::bench::peakMemoryKiB();
  for (auto _ : state) {
    const std::optional<vantry::MergeToolData> data =
        vantry::buildMergeToolData(in.left, in.middle, in.right, vantry::ConflictMarkers::defaultMarkers(),
                                   std::nullopt, vantry::Encoding::utf8());
    if (!data) {
      state.SkipWithError("no merge input");
      return;
    }
    const vantry::MergeToolAttributedStrings panes = vantry::buildMergeToolAttributedStrings(*data);
    benchmark::DoNotOptimize(panes.middle->length());
  }
  state.counters["peakKiB"] = double(vantry::bench::peakMemoryKiB() - before);
  state.counters["processPeakKiB"] = double(vantry::bench::peakMemoryKiB());
  const auto file = [&](const char* version, const QByteArray& contents) {
    return vantry::bench::fileWithContents(QStringLiteral("three-way-%1-1m.txt").arg(QLatin1String(version)),
                                           contents);
  };
  state.counters["gitPeakKiB"] = double(gitMergeFilePeakKiB(
      file("ours", in.versions.ours), file("base", in.versions.base), file("theirs", in.versions.theirs)));
}
BENCHMARK(ThreeWayMergeMillionLines)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void ThreeWayMergeMillionLinesGitMergeFile(benchmark::State& state) {
  vantry::bench::runGitMergeFile(state, millionInputs().versions, QStringLiteral("1m"));
}
BENCHMARK(ThreeWayMergeMillionLinesGitMergeFile)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
