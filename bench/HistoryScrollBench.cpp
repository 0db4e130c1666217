// Frames of the application's history list with the whole history loaded,
// on a generated history of 100,000 commits (VANTRY_BENCH_COMMITS picks
// another size) or on the repository VANTRY_BENCH_REPO names: the folder is
// opened as the command line opens it, End is pressed and the walk waited
// for, then the list is scrolled by its scroll bar as a user scrolls it.
// Line steps (the bar's arrow, a wheel notch) and page steps (a click in the
// bar's trough) go down the whole history, the line steps a run of them at
// each of 30 places spread over it, the page steps every page from the top
// to the bottom; jumps drag the bar's knob to random places of the whole
// history. A frame is timed from the scroll to the end of the turn of the
// main queue that painted the list (with whatever else the scroll queued
// for that turn). The time column is the mean frame; the counters give the
// mean, the 95th percentile and the worst frame in milliseconds, how many
// frames took longer than the 16.7 ms a frame has at 60 frames a second,
// and how many times a frame the rows' views filled their lines (a page
// step uncovers some fifteen rows). There is no peer in the same run:
// another history viewer can only be timed as a whole process, not frame
// by frame, so the figures stand against that budget. Offscreen, at the
// window's own size.
#include "GitKit/historyview/list/CommitListModel.h"
#include "GitKit/historyview/list/CommitListRows.h"
#include "GitKit/historyview/list/CommitListTableView.h"
#include "GitKit/historyview/list/CommitListViewController.h"
#include "GitKit/historyview/rows/CommitView.h"
#include "Keel2Kit/window/Keel2BaseRepoWindow.h"
#include "app/repository/VantryRepoDocument.h"
#include "bench/ApplicationDocumentsForBench.h"
#include "bench/BenchInputs.h"
#include "bench/RepositoryDiffWindow.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEvent>
#include <QPaintEvent>
#include <QScrollBar>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <numeric>
#include <random>
#include <vector>

namespace {

using namespace vantry;
using Clock = std::chrono::steady_clock;

constexpr double kFrameBudgetMs = 1000.0 / 60;

// Counts the paints of the list's viewport (a frame ends with the turn that
// drew it) and the pixels they drew: a step that moves what is drawn draws
// only what it uncovers.
class ViewportPaints : public QObject {
 public:
  explicit ViewportPaints(QWidget* viewport) { viewport->installEventFilter(this); }
  int count() const { return m_count; }
  double pixels() const { return m_pixels; }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() != QEvent::Paint) return false;
    ++m_count;
    for (const QRect& rect : static_cast<QPaintEvent*>(event)->region())
      m_pixels += double(rect.width()) * rect.height();
    return false;
  }

 private:
  int m_count = 0;
  double m_pixels = 0;
};

// The repository window, opened once for the run with its whole history
// loaded; none when it did not get there.
struct HistoryWindow {
  VantryRepoDocument* document = nullptr;
  CommitListViewController* list = nullptr;
  ViewportPaints* paints = nullptr;
};

HistoryWindow* historyWindow() {
  static HistoryWindow* opened = []() -> HistoryWindow* {
    VantryRepoDocument* document = bench::openRepositoryFolder(bench::repository(bench::benchCommits()));
    if (!document) return nullptr;
    auto* window = qobject_cast<Keel2BaseRepoWindow*>(document->repositoryWindow());
    CommitListViewController* list = nullptr;
    if (!window ||
        !bench::pumpMainUntil([&] { return (list = window->commitListViewController()) != nullptr; }))
      return nullptr;
    CommitListModel& model = *list->model();
    if (!bench::pumpMainUntil([&] { return model.announcedListRows() > 0 && list->tableView(); }))
      return nullptr;
    list->moveToEnd();
    if (!bench::pumpMainUntil([&] { return model.rows().holdsAllRows() && !list->isGoingToEnd(); }))
      return nullptr;
    model.sync();
    QApplication::processEvents();
    auto* made = new HistoryWindow{document, list, new ViewportPaints(list->tableView()->viewport())};
    return made;
  }();
  return opened;
}

// Runs `step` and the main queue until the list has painted what it shows
// then; the milliseconds it took.
double frame(const HistoryWindow& history, const std::function<void()>& step) {
  const int paints = history.paints->count();
  const Clock::time_point start = Clock::now();
  step();
  // A step that moved nothing paints nothing: a few turns, then it counts.
  for (int turn = 0; turn < 3 && history.paints->count() == paints; ++turn) QApplication::processEvents();
  // What the turn let go of, as the application's event loop deletes it
  // (a loop this benchmark does not run).
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// How many times the views of the list's rows, those on screen and those
// kept for reuse, have filled their lines.
double rowLoads(const HistoryWindow& history) {
  double loads = 0;
  // Not findChildren<CommitView*>: without a meta-object of its own a view
  // casts as any widget does.
  for (const QWidget* child : history.list->tableView()->viewport()->findChildren<QWidget*>())
    if (const auto* view = dynamic_cast<const CommitView*>(child)) loads += view->loads();
  return loads;
}

void report(benchmark::State& state, std::vector<double> frames, const HistoryWindow& history,
            double pixelsBefore, double loadsBefore) {
  const CommitListViewController& list = *history.list;
  if (frames.empty()) return state.SkipWithError("no frame was drawn");
  std::sort(frames.begin(), frames.end());
  const double mean = std::accumulate(frames.begin(), frames.end(), 0.0) / double(frames.size());
  const size_t p95 = std::min(frames.size() - 1, size_t(std::ceil(0.95 * double(frames.size()))) - 1);
  state.SetIterationTime(mean / 1000);
  state.counters["frames"] = double(frames.size());
  state.counters["mean_ms"] = mean;
  state.counters["p95_ms"] = frames[p95];
  state.counters["worst_ms"] = frames.back();
  state.counters["over_budget"] =
      double(frames.end() - std::upper_bound(frames.begin(), frames.end(), kFrameBudgetMs));
  state.counters["row_loads"] = (rowLoads(history) - loadsBefore) / double(frames.size());
  state.counters["rows"] = list.model()->rowCount();
  const QWidget* viewport = list.tableView()->viewport();
  state.counters["viewport_height"] = viewport->height();
  // How much of the viewport a frame drew, on average: 1 redraws it whole.
  state.counters["drawn_share"] = (history.paints->pixels() - pixelsBefore) / double(frames.size()) /
                                  (double(viewport->width()) * viewport->height());
}

// The list out of focus (argument 0: the focus elsewhere in the window), or
// with it (1), as after a click on one of its commits.
void focusList(benchmark::State& state, const HistoryWindow& history) {
  QWidget* table = history.list->tableView();
  table->window()->activateWindow();
  if (state.range(0)) {
    table->setFocus(Qt::MouseFocusReason);
  } else if (table->hasFocus()) {
    table->clearFocus();
  }
  for (int turn = 0; turn < 3; ++turn) QApplication::processEvents();
  state.SetLabel(table->hasFocus() ? "list focused" : "list out of focus");
}

// Takes the bar to `value` unseen by the timing: where a run of steps starts.
void settleAt(QScrollBar* bar, int value) {
  bar->setValue(value);
  for (int turn = 0; turn < 3; ++turn) QApplication::processEvents();
}

void HistoryScrollLineStep(benchmark::State& state) {
  HistoryWindow* history = historyWindow();
  if (!history) return state.SkipWithError("the window did not load the whole history");
  focusList(state, *history);
  QScrollBar* bar = history->list->tableView()->verticalScrollBar();
  constexpr int kPlaces = 30;
  constexpr int kStepsAtEach = 20;
  for (auto _ : state) {
    std::vector<double> frames;
    const double pixels = history->paints->pixels();
    const double loads = rowLoads(*history);
    for (int place = 0; place < kPlaces; ++place) {
      settleAt(bar, int(double(bar->maximum()) * (place + 0.5) / kPlaces));
      for (int step = 0; step < kStepsAtEach; ++step)
        frames.push_back(
            frame(*history, [bar] { bar->triggerAction(QAbstractSlider::SliderSingleStepAdd); }));
    }
    report(state, std::move(frames), *history, pixels, loads);
  }
}
BENCHMARK(HistoryScrollLineStep)
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

void HistoryScrollPageStep(benchmark::State& state) {
  HistoryWindow* history = historyWindow();
  if (!history) return state.SkipWithError("the window did not load the whole history");
  focusList(state, *history);
  QScrollBar* bar = history->list->tableView()->verticalScrollBar();
  for (auto _ : state) {
    std::vector<double> frames;
    const double pixels = history->paints->pixels();
    const double loads = rowLoads(*history);
    settleAt(bar, 0);
    while (bar->value() < bar->maximum())
      frames.push_back(frame(*history, [bar] { bar->triggerAction(QAbstractSlider::SliderPageStepAdd); }));
    report(state, std::move(frames), *history, pixels, loads);
  }
}
BENCHMARK(HistoryScrollPageStep)
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

void HistoryScrollJump(benchmark::State& state) {
  HistoryWindow* history = historyWindow();
  if (!history) return state.SkipWithError("the window did not load the whole history");
  focusList(state, *history);
  QScrollBar* bar = history->list->tableView()->verticalScrollBar();
  // Another seed each round, so that a round lands on places no round
  // before it drew.
  static std::mt19937 random(60);
  constexpr int kJumps = 300;
  for (auto _ : state) {
    std::vector<double> frames;
    const double pixels = history->paints->pixels();
    const double loads = rowLoads(*history);
    settleAt(bar, 0);
    bar->setSliderDown(true);
    for (int jump = 0; jump < kJumps; ++jump) {
      const int to = int(random() % unsigned(bar->maximum() + 1));
      frames.push_back(frame(*history, [bar, to] { bar->setSliderPosition(to); }));
    }
    bar->setSliderDown(false);
    report(state, std::move(frames), *history, pixels, loads);
  }
}
BENCHMARK(HistoryScrollJump)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
