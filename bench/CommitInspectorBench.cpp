// The commit inspector of the application's repository window, on a
// generated commit that changes 5,000 files (and renames 20 more):
// selecting the commit until the inspector's outline is painted with its
// changed files. Offscreen, at the window's own size.
//
// A change of selection reaches the inspector after its 0.2 s of quiet
// (a burst of changes costs one update), so the time reported includes
// that wait; "after_quiet_ms" is the time beyond it.
#include "GitKit/historyview/inspector/CommitInspectorOutlineView.h"
#include "GitKit/historyview/inspector/CommitInspectorViewController.h"
#include "app/repository/VantryRepoDocument.h"
#include "bench/BenchInputs.h"
#include "bench/CommitInspectorBenchWindow.h"
#include "bench/RepositoryDiffWindow.h"

#include <benchmark/benchmark.h>

#include <QApplication>

#include <chrono>
#include <optional>

namespace {

using namespace vantry;
using Clock = std::chrono::steady_clock;

// The seconds from selecting the commit until the outline is painted with
// its files; none when it was not.
std::optional<double> selectCommit(bench::CommitInspectorBenchWindow& opened,
                                   bench::OutlinePaintProbe& probe) {
  opened.document->setSelectedChangesets({});
  bench::pumpMainUntil([&] { return !bench::listsFiles(*opened.inspector->outlineView()); },
                       std::chrono::seconds(5));
  probe.reset();
  const Clock::time_point start = Clock::now();
  opened.document->setSelectedChangesets({opened.commit});
  if (!bench::pumpMainUntil([&] { return probe.firstPaint().has_value(); })) return std::nullopt;
  return std::chrono::duration<double>(*probe.firstPaint() - start).count();
}

void InspectorOpen(benchmark::State& state) {
  std::optional<bench::CommitInspectorBenchWindow> opened = bench::CommitInspectorBenchWindow::open();
  if (!opened) return state.SkipWithError("the repository window has no inspector");
  CommitInspectorOutlineView& outline = *opened->inspector->outlineView();
  bench::OutlinePaintProbe probe(outline, [&] { return bench::listsFiles(outline); });
  // Untimed: starts the commit-diff service and reads the commit once.
  if (!selectCommit(*opened, probe)) return state.SkipWithError("the inspector did not list the files");
  double total = 0;
  for (auto _ : state) {
    const std::optional<double> seconds = selectCommit(*opened, probe);
    if (!seconds) return state.SkipWithError("the inspector did not list the files");
    state.SetIterationTime(*seconds);
    total += *seconds;
  }
  const double quiet = std::chrono::duration<double>(CommitInspectorViewController::kUpdateDelay).count();
  state.counters["after_quiet_ms"] = (total / double(state.iterations()) - quiet) * 1000;
  opened->document->close();
  bench::deleteClosedWindows();
}
BENCHMARK(InspectorOpen)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
