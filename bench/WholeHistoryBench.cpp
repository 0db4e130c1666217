// The application's repository window on a history shaped like a large
// project's (85,000 commits by default: a mainline that merges short topic
// branches forked from older points of it, a maintenance branch merged back
// now and then, annotated tags, messages of several lines), or on the
// repository VANTRY_BENCH_REPO names (VANTRY_BENCH_COMMITS picks another
// generated size). Timed: opening the folder as the command line does,
// pressing End as soon as the first commit rows are there, until the list
// holds the whole history and its oldest commit is selected on screen.
// Beside it, in the same run, `git log --all --graph --oneline`. The memory
// of the process, and of it with the services it started, is read with the
// whole history loaded. The search index is made current before the first
// open, so that its first pass runs in no round. Offscreen, at the window's
// own size.
#include "GitCore/git/RepositoryCache.h"
#include "GitCore/repository/RepositoryController.h"
#include "GitKit/historyview/list/CommitListModel.h"
#include "GitKit/historyview/list/CommitListRows.h"
#include "GitKit/historyview/list/CommitListTableView.h"
#include "GitKit/historyview/list/CommitListViewController.h"
#include "GitKit/search/SearchIndexer.h"
#include "GitKit/search/SearchManager.h"
#include "Keel2Kit/window/Keel2BaseRepoWindow.h"
#include "app/repository/VantryRepoDocument.h"
#include "bench/ApplicationDocumentsForBench.h"
#include "bench/BenchInputs.h"
#include "bench/RepositoryDiffWindow.h"
#include "bench/TreeMemorySampler.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include <unistd.h>

#include <chrono>
#include <optional>
#include <random>

namespace {

using namespace vantry;
using Clock = std::chrono::steady_clock;

// A fast-import stream of `commits` commits, deterministic. Up to 16 topic
// branches are open at once, each forked from one of the last 300 mainline
// commits and merged back after one to eight commits of its own, so that
// the graph has many lanes running side by side; every 400th mainline
// commit the maintenance branch gets a fix and is merged back; every 1,000th
// is tagged. Each commit rewrites one of 2,000 files in 40 folders.
QByteArray topicHistoryStream(int commits) {
  std::mt19937 random(85);
  QByteArray stream;
  stream.reserve(qsizetype(commits) * 700);
  int mark = 0;
  qint64 time = 1112900000;
  static const char* const kWords[] = {"the",   "walk",  "index",  "object", "tree",  "commit", "branch",
                                       "merge", "pack",  "remote", "config", "refs",  "diff",   "blame",
                                       "when",  "after", "before", "avoid",  "reuse", "buffer", "fix"};
  const auto words = [&](int count) {
    QByteArray text;
    for (int k = 0; k < count; ++k) {
      if (k > 0) text += ' ';
      text += kWords[random() % std::size(kWords)];
    }
    return text;
  };
  const auto commit = [&](const QByteArray& ref, int parent, int mergeParent) {
    ++mark;
    time += 1800 + qint64(random() % 12000);
    const int author = int(random() % 300);
    const QByteArray who = "Developer " + QByteArray::number(author) + " <dev" + QByteArray::number(author) +
                           "@example.com> " + QByteArray::number(time) + " +0000\n";
    QByteArray message = words(1) + ": " + words(3 + int(random() % 6)) + "\n\n";
    const int lines = 2 + int(random() % 8);
    for (int line = 0; line < lines; ++line) message += words(9 + int(random() % 4)) + "\n";
    message += "\nSigned-off-by: Developer " + QByteArray::number(author) + " <dev" +
               QByteArray::number(author) + "@example.com>\n";
    stream +=
        "commit " + ref + "\nmark :" + QByteArray::number(mark) + "\nauthor " + who + "committer " + who;
    stream += "data " + QByteArray::number(message.size()) + "\n" + message;
    if (parent) stream += "from :" + QByteArray::number(parent) + "\n";
    if (mergeParent) stream += "merge :" + QByteArray::number(mergeParent) + "\n";
    if (!mergeParent) {
      const int file = int(random() % 2000);
      const QByteArray content = words(8) + "\n" + QByteArray::number(quint32(random())) + "\n";
      stream += "M 100644 inline dir" + QByteArray::number(file / 50) + "/file" +
                QByteArray::number(file % 50) + ".c\ndata " + QByteArray::number(content.size()) + "\n" +
                content + "\n";
    }
    return mark;
  };
  struct Topic {
    int tip;
    int left;
  };
  const QByteArray scratch = "refs/heads/scratch";
  std::vector<int> mainline{commit("refs/heads/master", 0, 0)};
  int maint = mainline.back();
  std::vector<Topic> topics;
  int tags = 0;
  while (mark < commits) {
    const int draw = int(random() % 100);
    if (draw < 22 && topics.size() < 16) {
      const size_t back = random() % std::min<size_t>(300, mainline.size());
      topics.push_back(Topic{commit(scratch, mainline[mainline.size() - 1 - back], 0), int(random() % 8)});
    } else if (draw < 70 && !topics.empty()) {
      const size_t at = random() % topics.size();
      if (topics[at].left > 0) {
        topics[at].tip = commit(scratch, topics[at].tip, 0);
        --topics[at].left;
      } else {
        mainline.push_back(commit("refs/heads/master", mainline.back(), topics[at].tip));
        topics.erase(topics.begin() + qsizetype(at));
      }
    } else {
      mainline.push_back(commit("refs/heads/master", mainline.back(), 0));
      if (mainline.size() % 400 == 0) {
        maint = commit("refs/heads/maint", maint, 0);
        mainline.push_back(commit("refs/heads/master", mainline.back(), maint));
      }
      if (mainline.size() % 1000 == 0) {
        const QByteArray message = "Version " + QByteArray::number(++tags) + "\n";
        stream += "tag v" + QByteArray::number(tags) + "\nfrom :" + QByteArray::number(mainline.back()) +
                  "\ntagger Maintainer <maint@example.com> " + QByteArray::number(time) + " +0000\ndata " +
                  QByteArray::number(message.size()) + "\n" + message;
      }
    }
  }
  // The topics still open keep branches of their own; the scratch one goes.
  for (size_t k = 0; k < topics.size(); ++k)
    stream += "reset refs/heads/topic-" + QByteArray::number(qulonglong(k)) +
              "\nfrom :" + QByteArray::number(topics[k].tip) + "\n\n";
  return stream;
}

int historyCommits() {
  bool ok = false;
  const int given = qEnvironmentVariableIntValue("VANTRY_BENCH_COMMITS", &ok);
  return ok && given > 0 ? given : 85000;
}

QString historyRepository() {
  const QString given = qEnvironmentVariable("VANTRY_BENCH_REPO");
  if (!given.isEmpty()) return given;
  const QString folder = bench::cacheFolder() + QStringLiteral("/topics-%1").arg(historyCommits());
  if (QFile::exists(folder + QStringLiteral("/.complete"))) return folder;
  QDir(folder).removeRecursively();
  QDir().mkpath(folder);
  bench::runGit(
      folder, {QStringLiteral("init"), QStringLiteral("-q"), QStringLiteral("-b"), QStringLiteral("master")});
  bench::runGit(folder, {QStringLiteral("fast-import"), QStringLiteral("--quiet")},
                topicHistoryStream(historyCommits()));
  bench::runGit(folder,
                {QStringLiteral("update-ref"), QStringLiteral("-d"), QStringLiteral("refs/heads/scratch")});
  bench::runGit(folder, {QStringLiteral("checkout"), QStringLiteral("-q"), QStringLiteral("master")});
  bench::runGit(folder, {QStringLiteral("gc"), QStringLiteral("-q")});
  bench::runGit(folder,
                {QStringLiteral("commit-graph"), QStringLiteral("write"), QStringLiteral("--reachable")});
  QFile marker(folder + QStringLiteral("/.complete"));
  if (!marker.open(QIODevice::WriteOnly)) return {};
  return folder;
}

// Resident memory in MiB of process `pid` (the status line `field`: all of
// it, or its anonymous or file-backed part), or with every process below it.
double residentMiB(pid_t pid, const QByteArray& field = "VmRSS:") {
  QFile status(QStringLiteral("/proc/%1/status").arg(pid));
  if (!status.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray& line : status.readAll().split('\n'))
    if (line.startsWith(field)) return line.mid(field.size()).trimmed().split(' ').first().toDouble() / 1024;
  return 0;
}

double treeResidentMiB(pid_t root) {
  double total = residentMiB(root);
  for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
    bool ok = false;
    const pid_t pid = pid_t(entry.toInt(&ok));
    if (!ok || pid == root) continue;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) continue;
    // After the command's closing parenthesis: state, then the parent.
    const QByteArray line = stat.readAll();
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() > 1 && fields[1].toInt() == root) total += treeResidentMiB(pid);
  }
  return total;
}

struct Walked {
  VantryRepoDocument* document = nullptr;
  double firstRowsSeconds = 0;
  double allRowsSeconds = 0;
  double endSeconds = 0;
  int rows = 0;
};

std::optional<Walked> openAndGoToEnd(const QString& folder) {
  const Clock::time_point start = Clock::now();
  const auto since = [&] { return std::chrono::duration<double>(Clock::now() - start).count(); };
  VantryRepoDocument* document = bench::openRepositoryFolder(folder);
  if (!document) return std::nullopt;
  auto* window = qobject_cast<Keel2BaseRepoWindow*>(document->repositoryWindow());
  CommitListViewController* list = nullptr;
  if (!window ||
      !bench::pumpMainUntil([&] { return (list = window->commitListViewController()) != nullptr; }))
    return std::nullopt;
  CommitListModel& model = *list->model();
  if (!bench::pumpMainUntil([&] { return model.announcedListRows() > 0 && list->tableView(); }))
    return std::nullopt;
  Walked walked{document, since()};
  list->moveToEnd();
  if (!bench::pumpMainUntil([&] { return model.rows().holdsAllRows(); })) return std::nullopt;
  walked.allRowsSeconds = since();
  const auto atEnd = [&] {
    const int last = model.rowCount() - 1;
    return !list->isGoingToEnd() && list->tableView()->selectedRows() == QList<int>{last} &&
           list->tableView()->rowView(last, false) != nullptr;
  };
  if (!bench::pumpMainUntil(atEnd)) return std::nullopt;
  walked.endSeconds = since();
  walked.rows = model.announcedListRows();
  return walked;
}

// Runs the search indexer's pass over the whole history once, as the first
// open of the repository does, so that the windows opened after find the
// index current. False when it cannot run.
bool indexSearchOnce(const QString& folder) {
  static QStringList indexed;
  if (indexed.contains(folder)) return true;
  std::shared_ptr<RepositoryController> controller = RepositoryController::make(nullptr);
  try {
    controller->openRepository(QUrl::fromLocalFile(folder), false);
  } catch (const std::exception&) {
    return false;
  }
  const std::shared_ptr<SearchManager> manager = SearchManager::make(controller);
  // The stored index opens on the pool.
  if (!manager || !bench::pumpMainUntil([&] { return !manager->isOpening(); }, std::chrono::minutes(1)) ||
      !manager->indexer())
    return false;
  bool finished = false;
  platform::Subscription subscription =
      manager->indexer()->passFinished().subscribe([&](int) { finished = true; });
  if (!bench::pumpMainUntil([&] { return finished; }, std::chrono::minutes(5))) return false;
  indexed.append(folder);
  return true;
}

// The private commit-graphs the walk keeps for a repository without one of
// its own, all of them.
void removeKeptCommitGraphs() {
  QDir(QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/commit-graphs"))
      .removeRecursively();
}

// `firstOpen`: each round opens the repository as if for the first time,
// with no private commit-graph kept from an earlier walk.
void openToEnd(benchmark::State& state, bool firstOpen) {
  const QString folder = historyRepository();
  if (folder.isEmpty()) return state.SkipWithError("the history could not be generated");
  if (!indexSearchOnce(folder)) return state.SkipWithError("the search index could not be made");
  // One untimed open reads the repository into the system's file cache and
  // starts the services.
  if (const std::optional<Walked> warm = openAndGoToEnd(folder)) {
    warm->document->close();
  } else {
    return state.SkipWithError("the window did not reach the end of the history");
  }
  bench::deleteClosedWindows();
  double firstRows = 0;
  double allRows = 0;
  int rows = 0;
  double resident = 0;
  double anonymous = 0;
  double fileBacked = 0;
  double treeResident = 0;
  double treePss = 0;
  for (auto _ : state) {
    if (firstOpen) removeKeptCommitGraphs();
    // Opened again as a new process opens it, so that each round reads the
    // commit-graph that is there now.
    RepositoryCache::shared().removeAllObjects();
    const std::optional<Walked> walked = openAndGoToEnd(folder);
    if (!walked) return state.SkipWithError("the window did not reach the end of the history");
    state.SetIterationTime(walked->endSeconds);
    firstRows += walked->firstRowsSeconds;
    allRows += walked->allRowsSeconds;
    rows = walked->rows;
    resident = residentMiB(getpid());
    anonymous = residentMiB(getpid(), "RssAnon:");
    fileBacked = residentMiB(getpid(), "RssFile:");
    treeResident = treeResidentMiB(getpid());
    {
      // The tree's proportional sets, over a few samples.
      bench::TreeMemorySampler sampler(getpid());
      QThread::msleep(50);
      treePss = sampler.stop().treePssMiB;
    }
    walked->document->close();
    bench::deleteClosedWindows();
  }
  const double iterations = double(state.iterations());
  state.counters["rows"] = rows;
  state.counters["first_rows_ms"] = 1000 * firstRows / iterations;
  state.counters["all_rows_ms"] = 1000 * allRows / iterations;
  // With the whole history loaded, in the last round.
  state.counters["rss_mib"] = resident;
  // Its parts: the heap and other private pages, and the mapped files (the
  // pack files' pages read among them).
  state.counters["rss_anon_mib"] = anonymous;
  state.counters["rss_file_mib"] = fileBacked;
  state.counters["tree_rss_mib"] = treeResident;
  state.counters["tree_pss_mib"] = treePss;
}

void WholeHistoryOpenToEnd(benchmark::State& state) { openToEnd(state, false); }
BENCHMARK(WholeHistoryOpenToEnd)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void WholeHistoryFirstOpenToEnd(benchmark::State& state) { openToEnd(state, true); }
BENCHMARK(WholeHistoryFirstOpenToEnd)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void WholeHistoryGitLogAllGraph(benchmark::State& state) {
  const QString folder = historyRepository();
  if (folder.isEmpty()) return state.SkipWithError("the history could not be generated");
  for (auto _ : state) {
    QProcess shell;
    shell.setWorkingDirectory(folder);
    shell.start(QStringLiteral("sh"),
                {QStringLiteral("-c"), QStringLiteral("git log --all --graph --oneline >/dev/null")});
    shell.waitForFinished(-1);
    if (shell.exitCode() != 0) return state.SkipWithError("git log failed");
  }
}
BENCHMARK(WholeHistoryGitLogAllGraph)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
