// One wheel step down the whole working-copy diff of WorkingCopyDiffOpen
// (1,000 changed files, of which the view shows the first 500), from the
// middle of the text: the wheel event to the text view's viewport, then
// its synchronous repaint (the text, its bands, gutter and file headers).
// Once the text holds the diff and its colours. Offscreen, 1000x800.
#include "bench/BenchInputs.h"
#include "bench/WorkingCopyDiffWindow.h"

#include "GitKit/diffview/DiffTextHighlighter.h"
#include "GitKit/diffview/DiffTextView.h"
#include "GitKit/diffview/HighlightTransport.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QWheelEvent>

namespace {

using namespace vantry;

void DiffViewScrollStep(benchmark::State& state) {
  bench::WorkingCopyDiffWindow window(bench::changedWorkTree(), false, HighlightTransport::service());
  if (!window.request()) return state.SkipWithError("the working copy's diff was not shown");
  if (!bench::pumpMainUntil(
          [&] { return window.controller().highlighter()->outstandingRequestCount() == 0; }))
    return state.SkipWithError("the diff's colours did not arrive");
  DiffTextView* view = window.controller().textView();
  QWidget* viewport = view->viewport();
  view->setScrollY(view->documentHeight() / 2);
  viewport->repaint();
  const double startY = view->scrollY();
  const QPointF at(300, 300);
  for (auto _ : state) {
    QWheelEvent wheel(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(viewport, &wheel);
    viewport->repaint();
  }
  state.counters["pixels_per_step"] = (view->scrollY() - startY) / double(state.iterations());
  state.counters["document_height"] = view->documentHeight();
}
BENCHMARK(DiffViewScrollStep)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(200);

}  // namespace
