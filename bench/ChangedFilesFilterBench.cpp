// The changed-files filter of the commit inspector in the application's
// repository window, on a generated commit that changes 5,000 files (and
// renames 20 more): one keystroke in the filter field's state until the
// outline is painted with the files that pass. Offscreen, at the window's
// own size.
//
// The keystrokes type "123" and take it back, so that each one changes the
// files shown. They are spaced beyond the field's 0.1 s throttle, as a
// person types, so that each passes at once.
#include "GitKit/historyview/filelist/FileListController.h"
#include "GitKit/historyview/filelist/FileListFilterState.h"
#include "GitKit/historyview/inspector/CommitInspectorFileListAdapter.h"
#include "GitKit/historyview/inspector/CommitInspectorFilterBar.h"
#include "GitKit/historyview/inspector/CommitInspectorOutlineView.h"
#include "GitKit/historyview/inspector/CommitInspectorViewController.h"
#include "app/repository/VantryRepoDocument.h"
#include "bench/BenchInputs.h"
#include "bench/CommitInspectorBenchWindow.h"
#include "bench/RepositoryDiffWindow.h"

#include <benchmark/benchmark.h>

#include <QApplication>

#include <array>
#include <chrono>
#include <optional>

namespace {

using namespace vantry;
using Clock = std::chrono::steady_clock;

// The filter text after each keystroke, in turn.
const std::array<QString, 6> kTyped{QStringLiteral("1"),  QStringLiteral("12"), QStringLiteral("123"),
                                    QStringLiteral("12"), QStringLiteral("1"),  QString()};

// How many files pass `text` with the state's other choices.
size_t passing(const FileListController& list, const FileListFilterState& state, const QString& text) {
  return FileListFilterState::filterFileRepresentations(
             list.unfilteredFileRepresentations(), state.selectedExtensions(),
             FileListFilterState::matchingText(text), state.changeTypes())
      .size();
}

void ChangedFilesFilter(benchmark::State& state) {
  std::optional<bench::CommitInspectorBenchWindow> opened = bench::CommitInspectorBenchWindow::open();
  if (!opened) return state.SkipWithError("the repository window has no inspector");
  CommitInspectorViewController& inspector = *opened->inspector;
  CommitInspectorOutlineView& outline = *inspector.outlineView();
  opened->selectCommitFromNothing();
  if (!bench::pumpMainUntil([&] { return bench::listsFiles(outline) && !inspector.hasPendingUpdate(); }))
    return state.SkipWithError("the inspector did not list the files");
  auto* adapter = dynamic_cast<CommitInspectorFileListAdapter*>(inspector.fileListController());
  auto* bar = qobject_cast<CommitInspectorFilterBar*>(inspector.filterBar());
  if (!adapter || !bar) return state.SkipWithError("the inspector has no changed-files filter");
  FileListController& list = *adapter->controller();
  FileListFilterState& filter = *bar->state();
  if (!bench::pumpMainUntil([&] { return !list.isFiltering() && list.data().size() >= 5000; }))
    return state.SkipWithError("the list did not show the files");

  // Whether the result of the last keystroke has been put in the outline.
  bool applied = false;
  size_t expected = 0;
  const QMetaObject::Connection connection =
      QObject::connect(&list, &FileListController::filterResultApplied, [&] {
        if (list.data().size() == expected) applied = true;
      });
  bench::OutlinePaintProbe probe(outline, [&] { return applied; });

  size_t keystroke = 0;
  Clock::time_point last = Clock::now();
  for (auto _ : state) {
    const QString text = kTyped[keystroke++ % kTyped.size()];
    expected = passing(list, filter, text);
    bench::pumpMainUntil([&] { return Clock::now() - last > 2 * FileListController::kTextThrottle; });
    applied = false;
    probe.reset();
    const Clock::time_point start = Clock::now();
    filter.setFilterText(text);
    if (!bench::pumpMainUntil([&] { return probe.firstPaint().has_value(); }, std::chrono::seconds(60))) {
      QObject::disconnect(connection);
      return state.SkipWithError("the outline was not painted with the filtered files");
    }
    last = *probe.firstPaint();
    state.SetIterationTime(std::chrono::duration<double>(last - start).count());
  }
  QObject::disconnect(connection);
  opened->document->close();
  bench::deleteClosedWindows();
}
BENCHMARK(ChangedFilesFilter)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(24);

}  // namespace
