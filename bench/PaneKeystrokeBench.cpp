// One typed character in the middle of the merged result's pane, as a user
// types it: the edit rules, the storage, the pane's attribute upkeep, the
// text-change handling (line numbers, scroller marks, the highlight
// request) and the repaint. Offscreen, 1000x800; the argument is the line
// count, in segments of 50 lines alternating context and conflict.
#include "bench/BenchInputs.h"
#include "Keel2Core/compare/SegmentAttributes.h"
#include "Keel2Kit/panes/MergeToolTextView.h"
#include "Keel2Kit/panes/MergeToolTextViewController.h"

#include <benchmark/benchmark.h>

#include <QApplication>

#include <memory>

using platform::AttributedString;
using platform::TextRange;

namespace {

constexpr int kSegmentLines = 50;

AttributedString mergedText(int lines) {
  const QStringList split = QString::fromUtf8(vantry::bench::generatedText(lines, 7)).split(QLatin1Char('\n'));
  AttributedString text;
  QString run;
  std::int64_t index = 0;
  for (qsizetype i = 0; i < split.size() && i < lines; ++i) {
    run += split[i] + QLatin1Char('\n');
    if ((i + 1) % kSegmentLines == 0 || i + 1 == lines) {
      const vantry::SegmentType type = index % 2 ? vantry::SegmentType::conflict : vantry::SegmentType::context;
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

}  // namespace
