// The application's repository window on a generated history of 100,000
// commits (VANTRY_BENCH_COMMITS picks another size), or on the repository
// VANTRY_BENCH_REPO names: opening the folder as the command line does
// until the history is first painted with a commit in it, and selecting a
// commit until its diff is painted. Beside each, git's own answer in the
// same run: `git log --oneline | head -100` and `git show`; and the first
// rows of git's own graph of every branch and tag, which without a
// commit-graph file git, like the window, draws only once it has read the
// whole history. Offscreen, at the window's own size.
#include "GitCore/git/CommitGraphFile.h"
#include "GitCore/git/GenerationTopoWalk.h"
#include "GitCore/git/GenerationTopoWalkStarts.h"
#include "GitCore/git/LibGitHandle.h"
#include "GitCore/git/Repository.h"
#include "GitCore/history/CommitListFacade.h"
#include "GitCore/history/CommitRowItem.h"
#include "GitCore/repository/RepositoryController.h"
#include "GitKit/diffview/DiffTextView.h"
#include "GitKit/diffview/DiffTextViewController.h"
#include "GitKit/historyview/list/CommitListModel.h"
#include "GitKit/historyview/list/CommitListTableView.h"
#include "GitKit/historyview/list/CommitListViewController.h"
#include "GitKit/historyview/rows/CommitCellView.h"
#include "GitKit/historyview/rows/CommitView.h"
#include "Keel2Kit/window/Keel2BaseRepoWindow.h"
#include "Keel2Kit/window/MainTabViewController.h"
#include "app/documents/DocumentController.h"
#include "app/repository/VantryRepoDocument.h"
#include "bench/ApplicationDocumentsForBench.h"
#include "bench/BenchInputs.h"
#include "bench/PaintProbe.h"
#include "bench/RepositoryDiffWindow.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEvent>
#include <QProcess>
#include <QTemporaryDir>

#include <chrono>
#include <optional>

#include <time.h>

namespace {

using namespace vantry;
using Clock = std::chrono::steady_clock;

// The CPU time the calling thread has used, in seconds.
double threadSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// The moments the history list is first painted with any row in it (the
// Workspace row and the spinner row count too) and first painted showing a
// commit: a commit row's lines drawn. The rows on screen are views of their
// own inside the list's viewport, so the second is seen on the whole
// application's paints.
class RowPaintProbe : public QObject {
 public:
  explicit RowPaintProbe(CommitListViewController& list) : m_list(list) { qApp->installEventFilter(this); }
  ~RowPaintProbe() override { qApp->removeEventFilter(this); }
  RowPaintProbe(const RowPaintProbe&) = delete;
  RowPaintProbe& operator=(const RowPaintProbe&) = delete;

  std::optional<Clock::time_point> firstRowPaint() const { return m_firstRowPaint; }
  std::optional<Clock::time_point> firstCommitPaint() const { return m_firstCommitPaint; }
  // The main thread's CPU time at that moment.
  double firstCommitThreadSeconds() const { return m_firstCommitThreadSeconds; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::Paint || !watched->isWidgetType()) return false;
    QWidget* viewport = m_list.tableView()->viewport();
    if (!m_firstRowPaint && watched == viewport && m_list.model()->rowCount() > 0)
      m_firstRowPaint = Clock::now();
    if (!m_firstCommitPaint && drawsCommit(static_cast<QWidget*>(watched), viewport)) {
      m_firstCommitPaint = Clock::now();
      m_firstCommitThreadSeconds = threadSeconds();
    }
    return false;
  }

 private:
  // Whether `widget` is, or is inside, the part of a commit row's cell that
  // holds its commit's lines (a cell gets it only with a commit to show).
  static bool drawsCommit(QWidget* widget, QWidget* viewport) {
    if (widget == viewport || !viewport->isAncestorOf(widget)) return false;
    for (QWidget* part = widget; part->parentWidget() != viewport; part = part->parentWidget()) {
      if (auto* cell = dynamic_cast<CommitCellView*>(part->parentWidget())) {
        const std::shared_ptr<CommitRowItem>& item = cell->commitRowItem();
        return part == cell->commitView() && item && item->commit();
      }
    }
    return false;
  }

  CommitListViewController& m_list;
  std::optional<Clock::time_point> m_firstRowPaint;
  std::optional<Clock::time_point> m_firstCommitPaint;
  double m_firstCommitThreadSeconds = 0;
};

// A connection to locals of the function that holds it.
struct ScopedConnection {
  QMetaObject::Connection connection;
  ~ScopedConnection() { QObject::disconnect(connection); }
};

struct Opened {
  VantryRepoDocument* document = nullptr;
  double firstRowSeconds = 0;
  double firstCommitSeconds = 0;
  // The history's first rows counted on the main thread: the open's part
  // before the rows are drawn (the list hears the count first, and has made
  // the views of the rows on screen by then).
  double commitRowsSeconds = 0;
  // The main thread's CPU time from the open to the first painted commit,
  // which the load of other processes does not lengthen as it does the
  // time on the clock.
  double mainThreadSeconds = 0;
  // The main thread's CPU time the list took over the first rows that came:
  // from their announcement to the end of its handling, the views of the
  // rows on screen made.
  double rowsTakenThreadSeconds = 0;
  int rows = 0;
};

// Opens the folder as `vantry open` does and waits for the first painted
// commit row; none when the window did not come up.
std::optional<Opened> openWindow(const QString& folder) {
  const Clock::time_point start = Clock::now();
  const double startThreadSeconds = threadSeconds();
  VantryRepoDocument* document = bench::openRepositoryFolder(folder);
  if (!document) return std::nullopt;
  // The count is sent on the main thread as the rows come.
  std::optional<Clock::time_point> commitRows;
  platform::Subscription counted;
  if (const std::shared_ptr<CommitListFacade> commits = document->commitList())
    counted = commits->countPublisher().subscribe([&](int count) {
      if (count > 0 && !commitRows) commitRows = Clock::now();
    });
  auto* window = qobject_cast<Keel2BaseRepoWindow*>(document->repositoryWindow());
  CommitListViewController* list = nullptr;
  if (!window ||
      !bench::pumpMainUntil([&] { return (list = window->commitListViewController()) != nullptr; }))
    return std::nullopt;
  RowPaintProbe probe(*list);
  // Connected after the table's own handling, so heard once it is done.
  std::optional<double> announced;
  double taken = 0;
  const ScopedConnection announcing{
      QObject::connect(list->model(), &QAbstractItemModel::rowsAboutToBeInserted, [&] {
        if (!announced) announced = threadSeconds();
      })};
  const ScopedConnection inserted{QObject::connect(list->model(), &QAbstractItemModel::rowsInserted, [&] {
    if (announced && taken == 0) taken = threadSeconds() - *announced;
  })};
  if (!bench::pumpMainUntil([&] { return probe.firstCommitPaint().has_value(); })) return std::nullopt;
  const auto since = [&](Clock::time_point moment) {
    return std::chrono::duration<double>(moment - start).count();
  };
  // The viewport is painted before the rows drawn over it: when its paint
  // was missed, the commit row's stands in.
  const Clock::time_point commit = *probe.firstCommitPaint();
  return Opened{document,
                since(probe.firstRowPaint().value_or(commit)),
                since(commit),
                since(commitRows.value_or(commit)),
                probe.firstCommitThreadSeconds() - startThreadSeconds,
                taken,
                list->model()->rowCount()};
}

void RepositoryWindowOpen(benchmark::State& state) {
  const QString folder = bench::repository(bench::benchCommits());
  // One untimed open reads the repository into the system's file cache and
  // starts the services.
  if (const std::optional<Opened> warm = openWindow(folder)) {
    warm->document->close();
  } else {
    return state.SkipWithError("the repository window did not show its rows");
  }
  bench::deleteClosedWindows();
  int rows = 0;
  double firstRow = 0;
  double commitRows = 0;
  double mainThread = 0;
  double rowsTaken = 0;
  for (auto _ : state) {
    const std::optional<Opened> opened = openWindow(folder);
    if (!opened) return state.SkipWithError("the repository window did not show its rows");
    state.SetIterationTime(opened->firstCommitSeconds);
    firstRow += opened->firstRowSeconds;
    commitRows += opened->commitRowsSeconds;
    mainThread += opened->mainThreadSeconds;
    rowsTaken += opened->rowsTakenThreadSeconds;
    rows = opened->rows;
    opened->document->close();
    bench::deleteClosedWindows();
  }
  state.counters["rows_at_first_paint"] = rows;
  // The first paint with any row, before the history has its first commit.
  state.counters["any_row_ms"] = 1000 * firstRow / double(state.iterations());
  // The first commit rows counted on the main thread.
  state.counters["rows_counted_ms"] = 1000 * commitRows / double(state.iterations());
  // The main thread's CPU from the open to the first painted commit.
  state.counters["main_thread_cpu_ms"] = 1000 * mainThread / double(state.iterations());
  // Of which the list taking in its first rows.
  state.counters["rows_taken_cpu_ms"] = 1000 * rowsTaken / double(state.iterations());
}
BENCHMARK(RepositoryWindowOpen)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// What an open of a folder not yet open waits for before its walk can
// start: libgit2's opening, and the graph copy checked and handed to it.
void RepositoryWindowRepositoryMake(benchmark::State& state) {
  const QUrl url = QUrl::fromLocalFile(bench::repository(bench::benchCommits()));
  // The first one makes the copy.
  if (!Repository::make(url, false)) return state.SkipWithError("the repository did not open");
  for (auto _ : state) {
    const std::shared_ptr<Repository> repository = Repository::make(url, false);
    if (!repository) return state.SkipWithError("the repository did not open");
    benchmark::DoNotOptimize(repository->commitGraph());
  }
}
BENCHMARK(RepositoryWindowRepositoryMake)->Unit(benchmark::kMillisecond)->UseRealTime();

// The history walk's part of an open: from the window's starts (HEAD, every
// branch, remote branch and tag) to its first 100 commits, with the answer
// to which starts no other start reaches counted (0), read from the file a
// walk of another process kept (1), or remembered in this process (2).
void RepositoryWindowWalkStart(benchmark::State& state) {
  const std::shared_ptr<Repository> repository =
      Repository::make(QUrl::fromLocalFile(bench::repository(bench::benchCommits())), false);
  if (!repository || !repository->commitGraph()) return state.SkipWithError("the repository has no graph");
  QList<OID> starts;
  repository->withLock([&] {
    git_oid head;
    if (git_reference_name_to_id(&head, repository->handle(), "HEAD") == 0) starts.append(OID(head));
    for (const char* glob : {"refs/heads/*", "refs/remotes/*", "refs/tags/*"}) {
      LibGitHandle<git_reference_iterator> iterator;
      if (git_reference_iterator_glob_new(out(iterator), repository->handle(), glob) != 0) continue;
      for (;;) {
        LibGitHandle<git_reference> reference;
        if (git_reference_next(out(reference), iterator.get()) != 0) break;
        LibGitHandle<git_object> commit;
        if (git_reference_peel(out(commit), reference.get(), GIT_OBJECT_COMMIT) == 0)
          starts.append(OID(*git_object_id(commit.get())));
      }
    }
    git_error_clear();
  });
  const int answer = int(state.range(0));
  QTemporaryDir folder;
  const QString file = folder.filePath(QStringLiteral("walk-starts"));
  GenerationTopoWalkStarts remembered;
  const auto walk = [&](GenerationTopoWalkStarts* store) {
    GenerationTopoWalk topological(repository->commitGraph(), repository->handle(), starts, true, {}, store,
                                   answer == 1 ? file : QString());
    int given = 0;
    while (given < 100 && topological.next()) ++given;
    return given;
  };
  // Untimed: the answer for the file and for memory.
  walk(&remembered);
  remembered.waitUntilKept();
  int given = 0;
  for (auto _ : state) {
    if (answer == 1) {
      state.PauseTiming();
      std::optional<GenerationTopoWalkStarts> store(std::in_place);
      state.ResumeTiming();
      given = walk(&*store);
      state.PauseTiming();
      store.reset();
      state.ResumeTiming();
    } else {
      given = walk(answer == 2 ? &remembered : nullptr);
    }
  }
  state.counters["starts"] = double(starts.size());
  state.counters["commits"] = given;
}
BENCHMARK(RepositoryWindowWalkStart)
    ->ArgName("answer")
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void RepositoryWindowGitLogHead(benchmark::State& state) {
  const QString folder = bench::repository(bench::benchCommits());
  for (auto _ : state) {
    QProcess shell;
    shell.setWorkingDirectory(folder);
    shell.start(QStringLiteral("sh"),
                {QStringLiteral("-c"), QStringLiteral("git log --oneline | head -100")});
    shell.waitForFinished(-1);
    benchmark::DoNotOptimize(shell.readAllStandardOutput().size());
  }
}
BENCHMARK(RepositoryWindowGitLogHead)->Unit(benchmark::kMillisecond)->UseRealTime();

void RepositoryWindowGitLogGraphHead(benchmark::State& state) {
  const QString folder = bench::repository(bench::benchCommits());
  for (auto _ : state) {
    QProcess shell;
    shell.setWorkingDirectory(folder);
    shell.start(QStringLiteral("sh"),
                {QStringLiteral("-c"), QStringLiteral("git log --all --graph --oneline | head -100")});
    shell.waitForFinished(-1);
    benchmark::DoNotOptimize(shell.readAllStandardOutput().size());
  }
}
BENCHMARK(RepositoryWindowGitLogGraphHead)->Unit(benchmark::kMillisecond)->UseRealTime();

QString revision(const QString& folder, const QString& spec) {
  QProcess git;
  git.setWorkingDirectory(folder);
  git.start(QStringLiteral("git"), {QStringLiteral("rev-parse"), spec});
  git.waitForFinished(-1);
  return QString::fromUtf8(git.readAllStandardOutput()).trimmed();
}

void CommitSelectDiff(benchmark::State& state) {
  const QString folder = bench::repository(bench::benchCommits());
  const std::optional<Opened> opened = openWindow(folder);
  if (!opened) return state.SkipWithError("the repository window did not show its rows");
  VantryRepoDocument& document = *opened->document;
  auto* window = qobject_cast<Keel2BaseRepoWindow*>(document.repositoryWindow());
  const std::shared_ptr<Repository> repository = document.repositoryController()->repository();
  // Two neighbouring commits, selected in turn, so that each selection is new.
  std::vector<Changeset> commits;
  for (const char* spec : {"HEAD~10", "HEAD~11"})
    commits.push_back(Changeset::forCommit(
        *repository->commit(*OID::fromRawValue(revision(folder, QString::fromLatin1(spec))))));
  DiffTextViewController* diff = nullptr;
  if (!bench::pumpMainUntil([&] {
        MainTabViewController* tabs = window->mainTabViewController();
        return (diff = tabs ? tabs->diffTextViewController() : nullptr) != nullptr;
      }))
    return state.SkipWithError("the window has no diff view");
  auto* probe = new bench::PaintProbe(*window, *diff->textView());  // owned by the window
  const auto select = [&](const Changeset& commit) -> std::optional<double> {
    // From an empty selection, so that no text of the commit before is
    // left on the screen to be counted.
    document.setSelectedChangesets({});
    bench::pumpMainUntil([&] { return diff->textStorage()->length() == 0; }, std::chrono::seconds(5));
    probe->reset();
    const Clock::time_point start = Clock::now();
    document.setSelectedChangesets({commit});
    if (!bench::pumpMainUntil([&] { return probe->firstPaint().has_value(); })) return std::nullopt;
    return std::chrono::duration<double>(*probe->firstPaint() - start).count();
  };
  // Untimed: starts the commit-diff service.
  if (!select(commits[1])) return state.SkipWithError("the commit's diff was not painted");
  size_t next = 0;
  for (auto _ : state) {
    const std::optional<double> seconds = select(commits[next++ % commits.size()]);
    if (!seconds) return state.SkipWithError("the commit's diff was not painted");
    state.SetIterationTime(*seconds);
  }
  document.close();
  bench::deleteClosedWindows();
}
BENCHMARK(CommitSelectDiff)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void CommitSelectGitShow(benchmark::State& state) {
  const QString folder = bench::repository(bench::benchCommits());
  const QString sha = revision(folder, QStringLiteral("HEAD~10"));
  for (auto _ : state) {
    QProcess git;
    git.setWorkingDirectory(folder);
    git.start(QStringLiteral("git"), {QStringLiteral("show"), sha});
    git.waitForFinished(-1);
    benchmark::DoNotOptimize(git.readAllStandardOutput().size());
  }
}
BENCHMARK(CommitSelectGitShow)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
