// The comparison window of two 100,000-line files (the pair TwoWayCompare
// uses): from opening the comparison document with the two files to the
// first paint of both panes with their bands and the divider links, and one
// wheel step over the left pane with both panes following and the divider
// repainted. Offscreen, in a 1400x900 window. Run next to
// TwoWayCompareGitWordDiff (vantry-bench) for the comparison. The same for
// two files of one giant line each (LongLineCompareWindowOpen, 5 MB and
// 50 MB), with the window's peak memory growth. CompareWindowOpen's
// first_paint_ms is the first paint of the window with text in its right
// pane: the read texts show while the comparison runs.
#include "bench/ApplicationDocumentsForBench.h"
#include "bench/BenchInputs.h"
#include "bench/PaintProbe.h"

#include "Keel2Kit/compare/Keel2ViewController.h"
#include "Keel2Kit/panes/MergeToolTextView.h"
#include "Keel2Kit/panes/MergeToolTextViewController.h"
#include "app/comparison/ComparisonDocument.h"
#include "app/comparison/ComparisonWindowController.h"
#include "app/shelf/Shelf.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QWheelEvent>

#include <chrono>
#include <memory>

namespace {

// The pair that TwoWayCompare compares.
const QList<QUrl>& inputFiles() {
  static const QList<QUrl> files{QUrl::fromLocalFile(vantry::bench::twoWayCompareFiles().first),
                                 QUrl::fromLocalFile(vantry::bench::twoWayCompareFiles().second)};
  return files;
}

// A shown comparison window; its package is removed with it, so that the
// runs leave nothing among the recent comparisons. The window's document
// goes through the application's document controller, as every window's.
struct OpenComparison {
  std::shared_ptr<vantry::app::ComparisonDocument> document =
      (vantry::bench::applicationDocuments(), std::make_shared<vantry::app::ComparisonDocument>());
  vantry::app::ComparisonWindowController* controller = nullptr;
  std::unique_ptr<vantry::bench::PaintProbe> probe;

  void open(const QList<QUrl>& files = inputFiles()) {
    document->makeWindowControllers();
    controller = document->comparisonWindowController();
    controller->window()->resize(1400, 900);
    probe = std::make_unique<vantry::bench::PaintProbe>(
        *controller->window(),
        *controller->keel2ViewController()->pane(vantry::MergePane::right)->textView());
    controller->showWindow();
    QEventLoop loop;
    QObject::connect(controller, &vantry::app::ComparisonWindowController::comparisonDidFinish, &loop,
                     &QEventLoop::quit);
    document->addFileEntries(files);
    document->shelfDidChange();
    if (controller->isRunning()) loop.exec();
    controller->keel2ViewController()->repaint();
    // A window that had no pass of its own by now paints here.
    if (!probe->firstPaint()) controller->window()->repaint();
  }

  ~OpenComparison() {
    probe.reset();
    const QUrl package = document->fileUrl();
    document->close();
    if (!package.isEmpty()) QDir(QFileInfo(package.toLocalFile()).absolutePath()).removeRecursively();
  }
};

void CompareWindowOpen(benchmark::State& state) {
  inputFiles();
  int changes = 0;
  double firstPaint = 0;
  for (auto _ : state) {
    const auto start = vantry::bench::PaintProbe::Clock::now();
    auto comparison = std::make_unique<OpenComparison>();
    comparison->open();
    changes = comparison->controller->changeCount();
    state.PauseTiming();
    firstPaint += std::chrono::duration<double, std::milli>(*comparison->probe->firstPaint() - start).count();
    comparison.reset();
    QApplication::processEvents();
    state.ResumeTiming();
  }
  state.counters["changes"] = changes;
  state.counters["first_paint_ms"] = firstPaint / double(state.iterations());
  if (changes == 0) state.SkipWithError("nothing was compared");
}
BENCHMARK(CompareWindowOpen)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void LongLineCompareWindowOpen(benchmark::State& state) {
  const auto [left, right] = vantry::bench::longLineCompareFiles(qsizetype(state.range(0)));
  const QList<QUrl> files{QUrl::fromLocalFile(left), QUrl::fromLocalFile(right)};
  long growth = 0;
  int changes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    vantry::bench::resetPeakMemory();
    const long before = vantry::bench::peakMemoryKiB();
    state.ResumeTiming();
    auto comparison = std::make_unique<OpenComparison>();
    comparison->open(files);
    changes = comparison->controller->changeCount();
    state.PauseTiming();
    growth = std::max(growth, vantry::bench::peakMemoryKiB() - before);
    comparison.reset();
    QApplication::processEvents();
    state.ResumeTiming();
  }
  state.counters["changes"] = changes;
  state.counters["peakKiB"] = double(growth);
  if (changes == 0) state.SkipWithError("nothing was compared");
}
BENCHMARK(LongLineCompareWindowOpen)
    ->Arg(5'000'000)
    ->Arg(50'000'000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

void CompareWindowOpenWheelStep(benchmark::State& state) {
  OpenComparison comparison;
  comparison.open();
  vantry::Keel2ViewController* keel2 = comparison.controller->keel2ViewController();
  QWidget* viewport = keel2->pane(vantry::MergePane::left)->textView()->viewport();
  const QPointF at(200, 300);
  for (auto _ : state) {
    QWheelEvent wheel(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(viewport, &wheel);
    // Both panes and the link strip between them.
    keel2->repaint();
  }
  state.counters["rightScrollY"] = keel2->pane(vantry::MergePane::right)->textView()->scrollY();
}
BENCHMARK(CompareWindowOpenWheelStep)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(200);

}  // namespace
