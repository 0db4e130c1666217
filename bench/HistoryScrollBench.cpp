// Paging the history list from its first to its last row, a page at a
// time, as a user holding Page Down would: the rows load in chunks in the
// background as the list reaches them. Beside it, the same history drawn by
// `git log --graph`. Offscreen, with a 420x900 list.
#include "GitCore/history/CommitListFacade.h"
#include "GitCore/history/GrowingCommitRowItemList.h"
#include "GitKit/document/RepositoryDocument.h"
#include "GitKit/document/RepositoryWindow.h"
#include "GitKit/document/RepositoryWindowController.h"
#include "GitKit/historyview/list/CommitListModel.h"
#include "GitKit/historyview/list/CommitListViewController.h"
#include "bench/BenchInputs.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {

using namespace vantry;

// VANTRY_BENCH_COMMITS picks a smaller generated history.
struct HistoryWindow {
  std::shared_ptr<RepositoryDocument> document;
  RepositoryWindow* window = nullptr;
  CommitListViewController* controller = nullptr;
};

HistoryWindow& historyWindow() {
  static HistoryWindow* shown = [] {
    auto* made = new HistoryWindow;
    const QUrl url = QUrl::fromLocalFile(bench::repository(bench::benchCommits()));
    made->document = std::make_shared<RepositoryDocument>();
    made->document->setFileUrl(url);
    made->document->setFileType(QStringLiteral("com.quendar.vantry.repo"));
    made->document->read(url, QStringLiteral("com.quendar.vantry.repo"));
    // The list picks its commit list up when it appears, as its owners show it.
    while (!made->document->commitList()) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    auto owner = std::make_unique<RepositoryWindowController>(std::make_unique<RepositoryWindow>());
    made->window = qobject_cast<RepositoryWindow*>(owner->window());
    made->document->addRepositoryWindowController(std::move(owner));
    made->controller = new CommitListViewController(made->window);
    auto* layout = new QVBoxLayout(made->window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(made->controller->view());
    made->window->resize(420, 900);
    made->window->show();
    while (made->controller->model()->rowCount() == 0)
      QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return made;
  }();
  return *shown;
}

struct Pass {
  int64_t pages = 0;
  double longestTurnMs = 0;
};

// Page Down until the last row is on screen and the list has no more rows.
Pass pageToEnd(HistoryWindow& history) {
  CommitListTableView* table = history.controller->tableView();
  QScrollBar* bar = table->verticalScrollBar();
  bar->setValue(0);
  QApplication::processEvents();
  Pass pass;
  QElapsedTimer turn;
  while (true) {
    bar->setValue(bar->value() + bar->pageStep());
    ++pass.pages;
    turn.start();
    QApplication::processEvents();
    pass.longestTurnMs = std::max(pass.longestTurnMs, double(turn.nsecsElapsed()) / 1e6);
    if (bar->value() < bar->maximum()) continue;
    // At the end of the rows loaded so far: the last row on screen asked
    // for the next chunk; the end of the walk is a chunk that adds nothing.
    const int rows = history.controller->model()->rowCount();
    const auto loading = [&] {
      const auto items = history.document->commitList()->commitList()->commitRowItems();
      return items && items->isLoading();
    };
    while (loading()) {
      turn.start();
      QApplication::processEvents(QEventLoop::WaitForMoreEvents);
      pass.longestTurnMs = std::max(pass.longestTurnMs, double(turn.nsecsElapsed()) / 1e6);
    }
    QApplication::processEvents();
    if (history.controller->model()->rowCount() == rows && bar->value() == bar->maximum()) break;
  }
  return pass;
}

void HistoryScrollToEnd(benchmark::State& state) {
  HistoryWindow& history = historyWindow();
  // The first pass also walks the history; later ones page over loaded rows.
  static const std::pair<Pass, double> first = [&history] {
    QElapsedTimer timer;
    timer.start();
    const Pass pass = pageToEnd(history);
    return std::make_pair(pass, double(timer.nsecsElapsed()) / 1e6);
  }();
  Pass pass;
  for (auto _ : state) pass = pageToEnd(history);
  state.counters["rows"] = double(history.controller->model()->rowCount());
  state.counters["pages"] = double(pass.pages);
  // Seconds per page, printed with a unit prefix (m: milliseconds).
  state.counters["timePerPage"] =
      benchmark::Counter(double(pass.pages) * double(state.iterations()),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["longestTurnMs"] = pass.longestTurnMs;
  state.counters["firstPassMs"] = first.second;
  state.counters["firstPassLongestTurnMs"] = first.first.longestTurnMs;
}
BENCHMARK(HistoryScrollToEnd)->Unit(benchmark::kMillisecond)->Iterations(1);

void HistoryScrollToEndGit(benchmark::State& state) {
  const QString folder = bench::repository(bench::benchCommits());
  for (auto _ : state) {
    QProcess git;
    git.setWorkingDirectory(folder);
    git.start(QStringLiteral("git"),
              {QStringLiteral("log"), QStringLiteral("--graph"), QStringLiteral("--topo-order"),
               QStringLiteral("--date-order"), QStringLiteral("--oneline"), QStringLiteral("HEAD"),
               QStringLiteral("--branches"), QStringLiteral("--remotes"), QStringLiteral("--tags")});
    git.waitForFinished(-1);
    if (git.exitCode() != 0) state.SkipWithError("git failed");
    benchmark::DoNotOptimize(git.readAllStandardOutput());
  }
}
BENCHMARK(HistoryScrollToEndGit)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
