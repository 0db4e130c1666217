// The conflict list of a merge in which 1,000 files conflict
// (VANTRY_BENCH_CONFLICTS picks another count), in a generated repository
// or, with VANTRY_BENCH_REPO, in a private clone of that repository in
// which as many of its text files, spread evenly over them, were changed
// in the same line on both sides of the merge: opening the folder as the
// command line does until the list is first painted with every conflicted
// file in it, the working copy's changes loaded through the real service as
// the application loads them. Beside it, git's own list in the same run:
// `git diff --name-only --diff-filter=U`. Offscreen, at the window's own
// size. The counters split the wait: when the list's model first holds
// every conflicted file, and when the working copy's changes, which the
// list shows its loading indicator for, first arrived.
#include "Keel2Kit/window/Keel2BaseRepoWindow.h"
#include "Keel2Kit/window/MainTabViewController.h"
#include "app/documents/DocumentController.h"
#include "app/repository/ConflictListModel.h"
#include "app/repository/ConflictListView.h"
#include "app/repository/VantryRepoDocument.h"
#include "bench/ApplicationDocumentsForBench.h"
#include "bench/BenchInputs.h"
#include "bench/RepositoryDiffWindow.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QListWidget>
#include <QProcess>

#include <chrono>
#include <map>
#include <optional>

namespace {

using namespace vantry;
using Clock = std::chrono::steady_clock;

int benchConflicts() {
  const int given = qEnvironmentVariableIntValue("VANTRY_BENCH_CONFLICTS");
  return given > 0 ? given : 1000;
}

// A fast-import commit of `files` files of 30 generated lines in nested
// folders, line 15 of each replaced by `side`.
QByteArray commitStream(const QByteArray& branch, int files, const QByteArray& side, int mark, int parent) {
  QByteArray stream = "commit refs/heads/" + branch + "\nmark :" + QByteArray::number(mark) +
                      "\ncommitter Bench <bench@example.com> " + QByteArray::number(1600000000 + mark * 60) +
                      " +0000\ndata " + QByteArray::number(side.size()) + "\n" + side + "\n";
  if (parent) stream += "from :" + QByteArray::number(parent) + "\n";
  for (int i = 0; i < files; ++i) {
    QList<QByteArray> lines = bench::generatedText(30, std::uint32_t(i)).split('\n');
    lines[15] = side + " " + QByteArray::number(i);
    const QByteArray content = lines.join('\n');
    stream += "M 100644 inline " +
              QStringLiteral("src/module%1/part%2/unit%3.cpp").arg(i % 40).arg(i % 5).arg(i).toUtf8() +
              "\ndata " + QByteArray::number(content.size()) + "\n" + content + "\n";
  }
  return stream;
}

// The files listed as conflicted in the work tree at `folder`.
int unmergedFiles(const QString& folder) {
  QProcess git;
  git.setWorkingDirectory(folder);
  git.start(QStringLiteral("git"),
            {QStringLiteral("diff"), QStringLiteral("--name-only"), QStringLiteral("--diff-filter=U")});
  git.waitForFinished(-1);
  return int(git.readAllStandardOutput().count('\n'));
}

struct ConflictedMerge {
  QString folder;
  int conflicts = 0;
};

// A private clone of VANTRY_BENCH_REPO stopped in a merge of two commits
// of the benchmark's own on its HEAD, which change the middle line of up
// to `files` of its text files each in its own way; the conflicts are
// git's count. Hooks stay out: they are the user's, not the merge's. Made
// once a run.
ConflictedMerge conflictedClone(int files) {
  static std::map<int, ConflictedMerge> made;
  if (const auto found = made.find(files); found != made.end()) return found->second;
  const QString folder = bench::privateClone(QStringLiteral("conflicted-merge-%1").arg(files));
  const QStringList paths = bench::trackedTextFiles(folder, files);
  const QStringList options{QStringLiteral("-c"), QStringLiteral("core.hooksPath=/dev/null"),
                            QStringLiteral("-c"), QStringLiteral("user.name=Bench"),
                            QStringLiteral("-c"), QStringLiteral("user.email=bench@example.com"),
                            QStringLiteral("-c"), QStringLiteral("commit.gpgSign=false")};
  const auto git = [&](const QStringList& arguments, bool mayFail = false) {
    bench::runGit(folder, options + arguments, {}, mayFail);
  };
  const auto commitSide = [&](const QByteArray& side) {
    for (const QString& path : paths) {
      QFile file(folder + QLatin1Char('/') + path);
      if (!file.open(QIODevice::ReadWrite))
        bench::endRun(QStringLiteral("cannot change %1").arg(file.fileName()));
      QList<QByteArray> lines = file.readAll().split('\n');
      lines[(lines.size() - 1) / 2] = side + " " + QFile::encodeName(path);
      const QByteArray content = lines.join('\n');
      // In place, so that the file keeps its mode.
      if (!file.seek(0) || file.write(content) != content.size() || !file.resize(content.size()))
        bench::endRun(QStringLiteral("cannot change %1").arg(file.fileName()));
    }
    git({QStringLiteral("commit"), QStringLiteral("-q"), QStringLiteral("-a"), QStringLiteral("-m"),
         QString::fromLatin1(side)});
  };
  git({QStringLiteral("checkout"), QStringLiteral("-q"), QStringLiteral("-b"),
       QStringLiteral("bench-theirs")});
  commitSide("theirs");
  git({QStringLiteral("checkout"), QStringLiteral("-q"), QStringLiteral("-")});
  commitSide("ours");
  // The merge stops with the files in conflict, and says so by failing.
  git({QStringLiteral("merge"), QStringLiteral("-q"), QStringLiteral("bench-theirs")}, true);
  const ConflictedMerge merge{folder, unmergedFiles(folder)};
  if (merge.conflicts == 0) bench::endRun(QStringLiteral("the merge in %1 has no conflict").arg(folder));
  made.emplace(files, merge);
  return merge;
}

// A repository stopped in a merge in which each of `files` files was
// changed in the same line on both branches: with VANTRY_BENCH_REPO, a
// clone of it (conflictedClone()), else generated once into the cache
// folder.
ConflictedMerge conflictedRepository(int files) {
  if (!qEnvironmentVariableIsEmpty("VANTRY_BENCH_REPO")) return conflictedClone(files);
  const QString folder = bench::cacheFolder() + QStringLiteral("/conflicted-merge-%1").arg(files);
  // Inside the git folder, so that it is no untracked file.
  const QString marker = folder + QStringLiteral("/.git/vantry-bench-complete");
  if (QFile::exists(marker)) return {folder, files};
  QDir(folder).removeRecursively();
  QDir().mkpath(folder);
  bench::runGit(folder,
                {QStringLiteral("init"), QStringLiteral("-q"), QStringLiteral("-b"), QStringLiteral("main")});
  const QByteArray stream = commitStream("main", files, "base", 1, 0) +
                            commitStream("main", files, "ours", 2, 1) +
                            commitStream("other", files, "theirs", 3, 1);
  bench::runGit(folder, {QStringLiteral("fast-import"), QStringLiteral("--quiet")}, stream);
  bench::runGit(folder, {QStringLiteral("reset"), QStringLiteral("-q"), QStringLiteral("--hard"),
                         QStringLiteral("main")});
  // The merge stops with every file in conflict, and says so by failing.
  bench::runGit(folder,
                {QStringLiteral("-c"), QStringLiteral("user.name=Bench"), QStringLiteral("-c"),
                 QStringLiteral("user.email=bench@example.com"), QStringLiteral("merge"),
                 QStringLiteral("-q"), QStringLiteral("other")},
                {}, true);
  QFile complete(marker);
  if (!complete.open(QIODevice::WriteOnly)) bench::endRun(QStringLiteral("cannot write %1").arg(marker));
  return {folder, files};
}

ConflictListView* conflictListOf(VantryRepoDocument& document) {
  auto* window = qobject_cast<Keel2BaseRepoWindow*>(document.repositoryWindow());
  MainTabViewController* tabs = window ? window->mainTabViewController() : nullptr;
  return tabs ? qobject_cast<ConflictListView*>(tabs->selectedTabViewController()) : nullptr;
}

// The moment the list of conflicted files is first drawn holding `rows`
// rows, the cards on the screen made.
class ListPaintProbe : public QObject {
 public:
  ListPaintProbe(ConflictListView& view, int rows) : m_view(view), m_rows(rows) {
    view.list()->viewport()->installEventFilter(this);
  }
  std::optional<Clock::time_point> firstPaint() const { return m_firstPaint; }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint && !m_firstPaint &&
        m_view.content() == ConflictListView::Content::conflicts && m_view.list()->count() == m_rows &&
        !m_view.rows().empty())
      m_firstPaint = Clock::now();
    return false;
  }

 private:
  ConflictListView& m_view;
  int m_rows;
  std::optional<Clock::time_point> m_firstPaint;
};

struct Opened {
  VantryRepoDocument* document = nullptr;
  double seconds = 0;
  double listedSeconds = 0;
  double workingCopySeconds = 0;
};

// The moments the model first holds `rows` rows and first has the working
// copy's changes.
class ModelProbe {
 public:
  ModelProbe(ConflictListModel& model, int rows) {
    m_rows = model.selectionStatesPublisher().subscribe(
        [this, rows](const QList<ConflictedFileSelectionState>& states) {
          if (!m_listed && states.size() == rows) m_listed = Clock::now();
        });
    m_workingCopy = model.haveLoadedLocalChangesPublisher().subscribe([this](bool loaded) {
      if (!m_loaded && loaded) m_loaded = Clock::now();
    });
  }
  std::optional<Clock::time_point> listed() const { return m_listed; }
  std::optional<Clock::time_point> loaded() const { return m_loaded; }

 private:
  std::optional<Clock::time_point> m_listed;
  std::optional<Clock::time_point> m_loaded;
  std::optional<platform::Subscription> m_rows;
  std::optional<platform::Subscription> m_workingCopy;
};

// Opens the folder as `vantry open` does and waits for the painted list;
// none when it did not come up.
std::optional<Opened> openList(const QString& folder, int conflicts) {
  const Clock::time_point start = Clock::now();
  VantryRepoDocument* document = bench::openRepositoryFolder(folder);
  if (!document) return std::nullopt;
  const std::shared_ptr<ConflictListModel> model = document->conflictListModel();
  if (!model) return std::nullopt;
  ModelProbe modelProbe(*model, conflicts);
  ConflictListView* view = nullptr;
  if (!bench::pumpMainUntil([&] { return (view = conflictListOf(*document)) != nullptr; }))
    return std::nullopt;
  ListPaintProbe probe(*view, conflicts);
  if (!bench::pumpMainUntil([&] { return probe.firstPaint().has_value(); }, std::chrono::minutes(2)))
    return std::nullopt;
  if (!modelProbe.listed() || !modelProbe.loaded()) return std::nullopt;
  const auto since = [&](Clock::time_point moment) {
    return std::chrono::duration<double>(moment - start).count();
  };
  return Opened{document, since(*probe.firstPaint()), since(*modelProbe.listed()),
                since(*modelProbe.loaded())};
}

void ConflictListOpen(benchmark::State& state) {
  const ConflictedMerge merge = conflictedRepository(benchConflicts());
  const QString& folder = merge.folder;
  const int conflicts = merge.conflicts;
  // One untimed open reads the repository into the system's file cache and
  // starts the services.
  if (const std::optional<Opened> warm = openList(folder, conflicts))
    warm->document->close();
  else
    return state.SkipWithError("the conflict list did not show every file");
  bench::deleteClosedWindows();
  double listed = 0;
  double workingCopy = 0;
  for (auto _ : state) {
    const std::optional<Opened> opened = openList(folder, conflicts);
    if (!opened) return state.SkipWithError("the conflict list did not show every file");
    state.SetIterationTime(opened->seconds);
    listed += opened->listedSeconds;
    workingCopy += opened->workingCopySeconds;
    opened->document->close();
    bench::deleteClosedWindows();
  }
  state.counters["conflicts"] = conflicts;
  const double iterations = double(state.iterations());
  state.counters["listed_ms"] = 1000 * listed / iterations;
  state.counters["workingCopy_ms"] = 1000 * workingCopy / iterations;
}
BENCHMARK(ConflictListOpen)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void ConflictListGitDiffUnmerged(benchmark::State& state) {
  const QString folder = conflictedRepository(benchConflicts()).folder;
  int listed = 0;
  for (auto _ : state) listed = unmergedFiles(folder);
  state.counters["conflicts"] = listed;
}
BENCHMARK(ConflictListGitDiffUnmerged)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
