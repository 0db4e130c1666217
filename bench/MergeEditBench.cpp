// Editing a merge. PaneKeystroke: one typed character in the middle of the
// merged result's pane, as a user types it (the edit rules, the storage,
// the pane's attribute upkeep, the text-change handling and the repaint),
// offscreen at 1000x800; the argument is the line count, in segments of 50
// lines alternating context and conflict. MergeWindowOpen: from the three
// texts of a 50,000-line merge with 200 conflicts to the first paint of the
// three panes, next to "git merge-file -p" on the same versions; its
// first_paint_ms is the first pass of the view with the texts in it.
// MergeWindowPageDown: one Page Down in the merged result's pane, the side
// panes following, with the view's repaint; its CPU time is the time per
// page. MergeChooseUndo: a choice on a conflict with its repaint, then its undo
// with its repaint, on that merge; MergeChooseAllUndo the same for a
// choose-all.
#include "GitCore/git/FileMerge.h"
#include "Keel2Core/compare/SegmentAttributes.h"
#include "Keel2Core/merge/MergeResultBuilder.h"
#include "Keel2Core/merge/MergeToolData.h"
#include "Keel2Kit/compare/Keel2ViewController.h"
#include "Keel2Kit/panes/MergeToolTextView.h"
#include "Keel2Kit/panes/MergeToolTextViewController.h"
#include "bench/BenchInputs.h"
#include "bench/PaintProbe.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QKeyEvent>
#include <QUndoStack>

#include <chrono>
#include <memory>

using platform::AttributedString;
using platform::TextRange;

namespace {

constexpr int kSegmentLines = 50;

AttributedString mergedText(int lines) {
  const QStringList split =
      QString::fromUtf8(vantry::bench::generatedText(lines, 7)).split(QLatin1Char('\n'));
  AttributedString text;
  QString run;
  std::int64_t index = 0;
  for (qsizetype i = 0; i < split.size() && i < lines; ++i) {
    run += split[i] + QLatin1Char('\n');
    if ((i + 1) % kSegmentLines == 0 || i + 1 == lines) {
      const vantry::SegmentType type =
          index % 2 ? vantry::SegmentType::conflict : vantry::SegmentType::context;
      text.append(vantry::makeSegmentRun(run, index++, type));
      run.clear();
    }
  }
  return text;
}

void PaneKeystroke(benchmark::State& state) {
  auto view = std::make_unique<vantry::MergeToolTextView>();
  auto controller = std::make_unique<vantry::MergeToolTextViewController>(view.get());
  controller->setMiddlePane(true);
  view->textStorage()->setAttributedString(mergedText(int(state.range(0))));
  view->setEditable(true);
  view->resize(1000, 800);
  controller->viewWillAppear();
  view->show();
  QApplication::processEvents();
  const qsizetype middle = view->paragraphs().start(view->paragraphs().count() / 2) + 3;
  view->setSelectedRange(TextRange{middle, 0});
  view->scrollRangeToVisible(TextRange{middle, 0});
  view->viewport()->repaint();
  for (auto _ : state) {
    view->insertText(QStringLiteral("x"));
    view->viewport()->repaint();
  }
}

BENCHMARK(PaneKeystroke)->Arg(10'000)->Arg(1'000'000)->Iterations(100)->Unit(benchmark::kMillisecond);

constexpr int kMergeLines = 50000;
constexpr int kMergeConflicts = 200;

struct MergeInputs {
  vantry::bench::MergeVersions versions =
      vantry::bench::conflictingVersions(kMergeLines, kMergeConflicts, 151);
  QString left = QString::fromUtf8(versions.ours);
  QString middle = QString::fromUtf8(
      vantry::FileMerge::mergedData(versions.base, versions.ours, versions.theirs).value_or(QByteArray()));
  QString right = QString::fromUtf8(versions.theirs);
};

const MergeInputs& mergeInputs() {
  static const MergeInputs inputs;
  return inputs;
}

std::optional<vantry::MergeToolAttributedStrings> mergePanes() {
  const MergeInputs& in = mergeInputs();
  const std::optional<vantry::MergeToolData> data =
      vantry::buildMergeToolData(in.left, in.middle, in.right, vantry::ConflictMarkers::defaultMarkers(),
                                 std::nullopt, vantry::Encoding::utf8());
  if (!data) return std::nullopt;
  return vantry::buildMergeToolAttributedStrings(*data);
}

std::unique_ptr<vantry::Keel2ViewController> shownView() {
  auto view = std::make_unique<vantry::Keel2ViewController>();
  view->resize(1500, 800);
  view->show();
  QApplication::processEvents();
  return view;
}

void repaintPanes(vantry::Keel2ViewController& view) {
  for (vantry::MergeToolTextViewController* pane :
       {view.pane(vantry::MergePane::left), view.pane(vantry::MergePane::middle),
        view.pane(vantry::MergePane::right)}) {
    pane->textView()->viewport()->repaint();
  }
}

void MergeWindowOpen(benchmark::State& state) {
  // The versions and git's merge of them are made once, outside the runs.
  mergeInputs();
  double firstPaint = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto view = shownView();
    auto probe =
        std::make_unique<vantry::bench::PaintProbe>(*view, *view->pane(vantry::MergePane::left)->textView());
    state.ResumeTiming();
    const auto start = vantry::bench::PaintProbe::Clock::now();
    const std::optional<vantry::MergeToolAttributedStrings> panes = mergePanes();
    if (!panes || panes->conflictCount() != kMergeConflicts) {
      state.SkipWithError("the versions do not merge with the expected conflicts");
      return;
    }
    view->load(*panes);
    view->repaint();
    state.PauseTiming();
    if (probe->firstPaint())
      firstPaint += std::chrono::duration<double, std::milli>(*probe->firstPaint() - start).count();
    probe.reset();
    view.reset();
    state.ResumeTiming();
  }
  state.counters["first_paint_ms"] = firstPaint / double(state.iterations());
}
BENCHMARK(MergeWindowOpen)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void MergeWindowOpenGitMergeFile(benchmark::State& state) {
  vantry::bench::runGitMergeFile(state, mergeInputs().versions, QStringLiteral("50k"));
}
// Wall time: the work happens in the child process.
BENCHMARK(MergeWindowOpenGitMergeFile)->Unit(benchmark::kMillisecond)->UseRealTime();

void MergeWindowPageDown(benchmark::State& state) {
  const std::optional<vantry::MergeToolAttributedStrings> panes = mergePanes();
  if (!panes) {
    state.SkipWithError("no merge");
    return;
  }
  auto view = shownView();
  view->load(*panes);
  view->repaint();
  vantry::MergeToolTextView* middle = view->pane(vantry::MergePane::middle)->textView();
  vantry::MergeToolTextView* right = view->pane(vantry::MergePane::right)->textView();
  middle->setSelectedRange(TextRange{0, 0});
  middle->scrollRangeToVisible(TextRange{0, 0});
  view->repaint();
  const double before = right->scrollY();
  for (auto _ : state) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier);
    QApplication::sendEvent(middle, &press);
    view->repaint();
  }
  state.counters["middleScrollY"] = middle->scrollY();
  state.counters["rightScrollY"] = right->scrollY();
  if (right->scrollY() == before) state.SkipWithError("the side panes did not follow");
}
// CPU time: what a page costs the process, as against another tool's.
BENCHMARK(MergeWindowPageDown)->Unit(benchmark::kMillisecond)->Iterations(200);

void chooseAndUndo(benchmark::State& state, bool all) {
  const std::optional<vantry::MergeToolAttributedStrings> panes = mergePanes();
  if (!panes) {
    state.SkipWithError("no merge");
    return;
  }
  auto view = shownView();
  view->load(*panes);
  repaintPanes(*view);
  vantry::MergeToolTextView* middle = view->pane(vantry::MergePane::middle)->textView();
  for (auto _ : state) {
    all ? view->chooseAllFromLeft() : view->chooseLeft();
    repaintPanes(*view);
    middle->undoStack()->undo();
    repaintPanes(*view);
  }
  state.counters["steps"] = double(middle->undoStack()->count());
}

void MergeChooseUndo(benchmark::State& state) { chooseAndUndo(state, false); }
BENCHMARK(MergeChooseUndo)->Unit(benchmark::kMillisecond)->Iterations(50);

void MergeChooseAllUndo(benchmark::State& state) { chooseAndUndo(state, true); }
BENCHMARK(MergeChooseAllUndo)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
