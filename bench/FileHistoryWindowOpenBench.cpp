// The file-history window of a file that was moved into a new folder ten
// times along a generated history of 100,000 commits (VANTRY_BENCH_COMMITS
// picks another size): opening its history link until the first 20 rows
// are painted (argument 20), and until the list holds every commit that
// touched the file (argument 0). Beside it, git's own answer in the same
// run: `git log --follow --oneline -n 20` and `git log --follow --oneline`.
// Offscreen, at the window's own size, with the repository's commit index
// complete.
#include "GitCore/history/CommitListFacade.h"
#include "GitCore/history/FilteredCommitList.h"
#include "GitCore/history/FilteredCommitSHAs.h"
#include "GitCore/repository/CommitFilter.h"
#include "GitKit/historyview/list/CommitListModel.h"
#include "GitKit/historyview/list/CommitListTableView.h"
#include "GitKit/historyview/list/CommitListViewController.h"
#include "GitKit/search/SearchIndexer.h"
#include "GitKit/search/SearchManager.h"
#include "Keel2Kit/documents/Keel2DocumentController.h"
#include "Keel2Kit/documents/Keel2FileHistoryDocument.h"
#include "Keel2Kit/window/Keel2BaseRepoWindow.h"
#include "Keel2Kit/window/Keel2WindowRegistration.h"
#include "bench/BenchInputs.h"
#include "bench/RepositoryDiffWindow.h"
#include "handoff/UniversalLink.h"
#include "platform/UserDefaults.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEvent>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <optional>

namespace {

using namespace vantry;
using Clock = std::chrono::steady_clock;

// The kit's document controller with the kit's windows, made once.
Keel2DocumentController& documents() {
  static Keel2DocumentController* made = [] {
    registerKeel2Windows();
    static QTemporaryDir folder;
    static platform::UserDefaults defaults(folder.filePath(QStringLiteral("defaults.ini")));
    return new Keel2DocumentController(defaults);
  }();
  return *made;
}

// The followed file's present path: the one the last rename of the
// history moved it to.
QString followedPath(const QString& folder) {
  static const QString path = [&folder] {
    QProcess git;
    git.setWorkingDirectory(folder);
    git.start(QStringLiteral("git"),
              {QStringLiteral("log"), QStringLiteral("-M"), QStringLiteral("--diff-filter=R"),
               QStringLiteral("--name-only"), QStringLiteral("--format="), QStringLiteral("-n"),
               QStringLiteral("1")});
    git.waitForFinished(-1);
    return QString::fromUtf8(git.readAllStandardOutput()).trimmed().split(QLatin1Char('\n')).first();
  }();
  return path;
}

// Another file of the repository: its history's window stays open while
// the followed file's is timed, as the same file's history would be shown
// again rather than opened.
QString otherPath(const QString& folder) {
  QProcess git;
  git.setWorkingDirectory(folder);
  git.start(QStringLiteral("git"), {QStringLiteral("ls-files")});
  git.waitForFinished(-1);
  const QStringList files = QString::fromUtf8(git.readAllStandardOutput()).split(QLatin1Char('\n'));
  for (const QString& file : files)
    if (!file.isEmpty() && file != followedPath(folder)) return file;
  return {};
}

// The commit rows the history list's table shows: the Workspace row above
// them and the spinner row below are not commits, and git lists neither.
int commitRows(const CommitListViewController& list) { return list.model()->announcedListRows(); }

// Whether every row in sight of the history list has its view: rows in
// the model are drawn blank until then.
bool showsEveryRowInSight(CommitListTableView& table) {
  const QList<int> rows = table.preparedRows();
  return !rows.isEmpty() &&
         std::all_of(rows.begin(), rows.end(), [&](int row) { return table.rowView(row, false) != nullptr; });
}

// The moment the history list is first drawn with at least `rows` commit
// rows in its model and every row in sight filled: the paint of the
// viewport or of any row view in it, as row views are drawn without their
// viewport once it was drawn.
class RowPaintProbe : public QObject {
 public:
  RowPaintProbe(CommitListViewController& list, int rows) : m_list(list), m_rows(rows) {
    QApplication::instance()->installEventFilter(this);
  }
  ~RowPaintProbe() override { QApplication::instance()->removeEventFilter(this); }
  std::optional<Clock::time_point> firstPaint() const { return m_firstPaint; }

 protected:
  bool eventFilter(QObject* object, QEvent* event) override {
    if (event->type() != QEvent::Paint || m_firstPaint) return false;
    QWidget* viewport = m_list.tableView()->viewport();
    auto* widget = qobject_cast<QWidget*>(object);
    if (!widget || (widget != viewport && !viewport->isAncestorOf(widget))) return false;
    if (commitRows(m_list) >= m_rows && showsEveryRowInSight(*m_list.tableView()))
      m_firstPaint = Clock::now();
    return false;
  }

 private:
  CommitListViewController& m_list;
  int m_rows;
  std::optional<Clock::time_point> m_firstPaint;
};

// Whether the list walked the whole of the document's file filter.
bool holdsEveryRow(Keel2FileHistoryDocument& document) {
  const std::shared_ptr<CommitListFacade> list = document.commitList();
  const std::optional<SelectedSourceItem> item = document.selectedSourceItem();
  const auto* search = item ? std::get_if<SelectedSourceItem::Search>(&item->value()) : nullptr;
  if (!list || !search || !search->filter) return false;
  const std::shared_ptr<FilteredCommitList>& filtered = list->filteredCommitList();
  return list->filter() && list->filter()->source() == search->filter->source() && filtered &&
         list->currentCommitList() == filtered && filtered->shas() && filtered->shas()->isExhausted() &&
         list->count() == filtered->count();
}

struct Opened {
  Keel2FileHistoryDocument* document = nullptr;
  double seconds = 0;
  int rows = 0;
};

// Opens the history link of `path` and waits for `rows` painted rows, or
// with 0 for every row; none when the window did not come up.
std::optional<Opened> openWindow(const QString& folder, const QString& path, int rows) {
  const std::optional<QUrl> link = historyLink(folder + QLatin1Char('/') + path, folder);
  if (!link) return std::nullopt;
  const Clock::time_point start = Clock::now();
  Keel2FileHistoryDocument* document = nullptr;
  bool finished = false;
  documents().openDocument(*link, true, [&](platform::ui::Document* opened, bool, auto) {
    document = qobject_cast<Keel2FileHistoryDocument*>(opened);
    finished = true;
  });
  if (!bench::pumpMainUntil([&] { return finished; }) || !document) return std::nullopt;
  auto* window = qobject_cast<Keel2BaseRepoWindow*>(document->repositoryWindow());
  CommitListViewController* list = nullptr;
  if (!window ||
      !bench::pumpMainUntil([&] { return (list = window->commitListViewController()) != nullptr; }))
    return std::nullopt;
  if (rows == 0) {
    if (!bench::pumpMainUntil([&] { return holdsEveryRow(*document); })) return std::nullopt;
    // The table may announce the last rows a turn later.
    return Opened{document, std::chrono::duration<double>(Clock::now() - start).count(),
                  document->commitList()->count()};
  }
  RowPaintProbe probe(*list, rows);
  if (!bench::pumpMainUntil([&] { return probe.firstPaint().has_value(); })) return std::nullopt;
  return Opened{document, std::chrono::duration<double>(*probe.firstPaint() - start).count(),
                commitRows(*list)};
}

void FileHistoryWindowOpen(benchmark::State& state) {
  // The shared controller while the windows live, as the application's is.
  const platform::ui::DocumentController::Installation installed(documents());
  const QString folder = bench::repository(bench::benchCommits());
  const int rows = int(state.range(0));
  // One untimed open, of another file's history, reads the repository into
  // the system's file cache, starts the services and stays open through the
  // timed opens, as the repository's own window is while a user opens a
  // file's history: the services end with the last window using them, and
  // each open would otherwise time their start, which git has no
  // counterpart of. Its commit index is completed first, as a user's is
  // once the repository has been open for a while: otherwise each open
  // would index as far as the last one had got, and no two opens would do
  // the same work.
  const std::optional<Opened> warm = openWindow(folder, otherPath(folder), 0);
  if (!warm) return state.SkipWithError("the file-history window did not show its rows");
  const struct Closing {
    Keel2FileHistoryDocument* document;
    ~Closing() {
      document->close();
      bench::deleteClosedWindows();
    }
  } closing{warm->document};
  const std::shared_ptr<SearchManager>& search = warm->document->searchManager();
  if (!search || !bench::pumpMainUntil([&] { return !search->isOpening(); }, std::chrono::seconds(60)) ||
      !search->indexer() ||
      !bench::pumpMainUntil([&] { return search->indexer()->indexState().youngestCommit.has_value(); },
                            std::chrono::seconds(600)))
    return state.SkipWithError("the commit index was not completed");
  int shown = 0;
  for (auto _ : state) {
    const std::optional<Opened> opened = openWindow(folder, followedPath(folder), rows);
    if (!opened) return state.SkipWithError("the file-history window did not show its rows");
    state.SetIterationTime(opened->seconds);
    shown = opened->rows;
    opened->document->close();
    bench::deleteClosedWindows();
  }
  state.counters["rows"] = shown;
}
BENCHMARK(FileHistoryWindowOpen)
    ->ArgName("rows")
    ->Arg(20)
    ->Arg(0)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

void FileHistoryWindowOpenGitLogFollow(benchmark::State& state) {
  const QString folder = bench::repository(bench::benchCommits());
  QStringList arguments{QStringLiteral("log"), QStringLiteral("--follow"), QStringLiteral("--oneline")};
  if (state.range(0) > 0) arguments << QStringLiteral("-n") << QString::number(state.range(0));
  arguments << QStringLiteral("--") << followedPath(folder);
  qsizetype lines = 0;
  for (auto _ : state) {
    QProcess git;
    git.setWorkingDirectory(folder);
    git.start(QStringLiteral("git"), arguments);
    git.waitForFinished(-1);
    if (git.exitCode() != 0) return state.SkipWithError("git failed");
    lines = git.readAllStandardOutput().count('\n');
  }
  state.counters["rows"] = double(lines);
}
BENCHMARK(FileHistoryWindowOpenGitLogFollow)
    ->ArgName("rows")
    ->Arg(20)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
