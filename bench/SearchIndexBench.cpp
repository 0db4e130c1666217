#include "GitCore/git/Repository.h"
#include "GitCore/git/RevWalk.h"
#include "GitCore/repository/RepositoryController.h"
#include "GitKit/search/Fetcher.h"
#include "GitKit/search/IndexState.h"
#include "GitKit/search/MessageFetcher.h"
#include "GitKit/search/SearchIndex.h"
#include "GitKit/search/SearchIndexLocation.h"
#include "GitKit/search/SearchIndexer.h"
#include "GitKit/search/SearchIndexerHost.h"
#include "GitKit/search/SearchManager.h"
#include "GitKit/search/SearchQuery.h"
#include "GitKit/search/Searcher.h"
#include "GitKit/search/SearcherOwner.h"
#include "bench/BenchInputs.h"
#include "bench/SearchBenchHost.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>

#include <sys/resource.h>

namespace {

// A history of 100,000 commits, the size of a large project.
constexpr int kCommits = 100000;

// Points the commit index at a fresh temporary caches folder.
struct CacheHome {
  CacheHome() { qputenv("XDG_CACHE_HOME", folder.path().toUtf8()); }
  QTemporaryDir folder;
};

QString runGit(const QStringList& arguments) {
  QProcess git;
  git.setWorkingDirectory(vantry::bench::repository(kCommits));
  git.start(QStringLiteral("git"), arguments);
  git.waitForFinished(-1);
  return QString::fromUtf8(git.readAllStandardOutput());
}

// The benchmark's repository opened as a window opens it; an error's text
// when it cannot be.
std::shared_ptr<vantry::RepositoryController> openController(std::string& error) {
  std::shared_ptr<vantry::RepositoryController> controller = vantry::RepositoryController::make(nullptr);
  try {
    controller->openRepository(QUrl::fromLocalFile(vantry::bench::repository(kCommits)), false);
  } catch (const std::exception& failure) {
    error = failure.what();
    return nullptr;
  }
  return controller;
}

// Runs one pass of a new indexer over the host's index, as an open of the
// repository does; answers the commits it added.
int runPass(const std::shared_ptr<vantry::bench::SearchBenchHost>& host) {
  int added = -1;
  std::shared_ptr<vantry::SearchIndexer> indexer = vantry::SearchIndexer::make(host);
  platform::Subscription subscription = indexer->passFinished().subscribe([&](int count) { added = count; });
  while (added < 0) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  return added;
}

// A field of this process's status in KiB ("VmRSS", "RssAnon").
long statusKiB(const std::string& field) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind(field + ":", 0) == 0) return std::atol(line.c_str() + field.size() + 1);
  }
  return 0;
}

// Seconds of processor time used by this process (RUSAGE_SELF) or by the
// children it waited for (RUSAGE_CHILDREN): what a run costs whatever else
// the machine runs meanwhile.
double processorSeconds(int who) {
  rusage usage{};
  getrusage(who, &usage);
  const auto seconds = [](const timeval& time) { return double(time.tv_sec) + double(time.tv_usec) / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// The machine's load over the last minute, beside the figures it makes noisy.
double loadAverage() {
  double load = 0;
  return getloadavg(&load, 1) == 1 ? load : -1;
}

// The bytes of the files in the index folder of `repository`: the index
// and its write-ahead log.
qint64 indexFilesSize(const QUrl& repository) {
  const std::optional<QString> folder = vantry::indexFolder(repository);
  qint64 bytes = 0;
  if (!folder) return bytes;
  for (const QFileInfo& file : QDir(*folder).entryInfoList(QDir::Files)) bytes += file.size();
  return bytes;
}

// Indexes the whole history into an empty index; answers the commits added.
int buildIndex(const std::shared_ptr<vantry::Repository>& repository) {
  CacheHome cache;
  return runPass(std::make_shared<vantry::bench::SearchBenchHost>(repository));
}

void SearchIndexBuild(benchmark::State& state) {
  const auto repository = vantry::bench::openRepository(vantry::bench::repository(kCommits), true);
  int added = 0;
  for (auto _ : state) added = buildIndex(repository);
  state.counters["commits"] = double(added);
}
BENCHMARK(SearchIndexBuild)->Unit(benchmark::kMillisecond);

void SearchIndexBuildGitLog(benchmark::State& state) {
  qsizetype bytes = 0;
  for (auto _ : state)
    bytes =
        runGit({QStringLiteral("log"), QStringLiteral("--all"), QStringLiteral("--format=%H %an %ae %s %b")})
            .size();
  state.counters["bytes"] = double(bytes);
}
BENCHMARK(SearchIndexBuildGitLog)->Unit(benchmark::kMillisecond);

// The first open ever of the repository, as a repository window makes its
// search manager: from the manager's making until its indexer's first pass
// has filled both indexes (messages and added files) and saved its state.
// Counters: the process's peak resident set during the pass (peak_mb), how
// far it rose over the set before it (rise_mb), and the set once the pass
// is over (held_mb), with its part not backed by a file (held_anon_mb: what
// the pack's mapped pages leave), the process's processor time during the
// pass (cpu_s), the size of the index's files once written (index_mb) and
// the load average as the run ends (load). Beside it, git
// listing the files each commit changed, with its own peak, processor time
// and load.
void SearchIndexFirstPass(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  int added = 0;
  long peakKiB = 0;
  long riseKiB = 0;
  long heldKiB = 0;
  long heldAnonKiB = 0;
  double processor = 0;
  qint64 indexBytes = 0;
  for (auto _ : state) {
    CacheHome cache;
    std::string error;
    const std::shared_ptr<vantry::RepositoryController> controller = openController(error);
    if (!controller) return state.SkipWithError(error.c_str());
    vantry::bench::resetPeakMemory();
    const long before = vantry::bench::residentMemoryKiB();
    const double processorBefore = processorSeconds(RUSAGE_SELF);
    const Clock::time_point start = Clock::now();
    const std::shared_ptr<vantry::SearchManager> manager = vantry::SearchManager::make(controller);
    // The stored index opens on the pool.
    while (manager && manager->isOpening()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    if (!manager || !manager->indexer()) return state.SkipWithError("the repository has no commit index");
    std::optional<int> count;
    platform::Subscription subscription =
        manager->indexer()->passFinished().subscribe([&](int commits) { count = commits; });
    while (!count) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    processor += processorSeconds(RUSAGE_SELF) - processorBefore;
    added = *count;
    peakKiB = std::max(peakKiB, vantry::bench::peakMemoryKiB());
    riseKiB = std::max(riseKiB, vantry::bench::peakMemoryKiB() - before);
    heldKiB = std::max(heldKiB, statusKiB("VmRSS"));
    heldAnonKiB = std::max(heldAnonKiB, statusKiB("RssAnon"));
    indexBytes = indexFilesSize(controller->repository()->url());
  }
  state.counters["commits"] = double(added);
  state.counters["peak_mb"] = double(peakKiB) / 1024;
  state.counters["rise_mb"] = double(riseKiB) / 1024;
  state.counters["held_mb"] = double(heldKiB) / 1024;
  state.counters["held_anon_mb"] = double(heldAnonKiB) / 1024;
  state.counters["cpu_s"] = processor / double(state.iterations());
  state.counters["index_mb"] = double(indexBytes) / (1024 * 1024);
  state.counters["load"] = loadAverage();
}
BENCHMARK(SearchIndexFirstPass)->UseManualTime()->Unit(benchmark::kMillisecond);

void SearchIndexFirstPassGitLogNameOnly(benchmark::State& state) {
  const std::string folder = vantry::bench::repository(kCommits).toStdString();
  long peakKiB = 0;
  double processor = 0;
  for (auto _ : state) {
    const double before = processorSeconds(RUSAGE_CHILDREN);
    peakKiB = vantry::bench::peakOfCommand({"/usr/bin/git", "-C", folder, "log", "--all", "--name-only"});
    if (peakKiB < 0) return state.SkipWithError("git log failed");
    processor += processorSeconds(RUSAGE_CHILDREN) - before;
  }
  state.counters["peak_mb"] = double(peakKiB) / 1024;
  state.counters["cpu_s"] = processor / double(state.iterations());
  state.counters["load"] = loadAverage();
}
BENCHMARK(SearchIndexFirstPassGitLogNameOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

// An open of a repository whose index holds the whole history: with the
// state the last pass saved (cut_short:0), and with a state that names no
// youngest commit (cut_short:1), so that the pass cannot stop at reading
// the references and walks from them, leaving out the tips the index
// keeps. Either adds nothing.
// Beside it, the ids of that history from git.
void SearchIndexReopen(benchmark::State& state) {
  CacheHome cache;
  const auto repository = vantry::bench::openRepository(vantry::bench::repository(kCommits), true);
  auto host = std::make_shared<vantry::bench::SearchBenchHost>(repository);
  const int indexed = runPass(host);
  const std::optional<QString> statePath = host->indexStateURL();
  vantry::IndexState stored = vantry::loadIndexState(statePath);
  if (state.range(0) != 0) stored.youngestCommit.reset();
  int added = 0;
  for (auto _ : state) {
    state.PauseTiming();
    vantry::writeIndexState(stored, statePath);
    state.ResumeTiming();
    added = runPass(host);
  }
  if (added != 0) return state.SkipWithError("the pass added commits the index held");
  state.counters["indexed"] = double(indexed);
}
BENCHMARK(SearchIndexReopen)->ArgName("cut_short")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void SearchIndexReopenGitLog(benchmark::State& state) {
  qsizetype bytes = 0;
  for (auto _ : state)
    bytes = runGit({QStringLiteral("log"), QStringLiteral("--all"), QStringLiteral("--format=%H")}).size();
  state.counters["bytes"] = double(bytes);
}
BENCHMARK(SearchIndexReopenGitLog)->Unit(benchmark::kMillisecond);

// What a user searches for: a number inside some of the generated
// messages ("change N"), then terms of a real history's messages: a common
// word, a rarer one, one with a sign, two words, and one of two letters,
// which the index cannot look up and reads every text for.
const QStringList kWords = {QStringLiteral("777"),          QStringLiteral("fix"),
                            QStringLiteral("segfault"),     QStringLiteral("commit-graph"),
                            QStringLiteral("merge remote"), QStringLiteral("ab")};

// A user's search, from the text given to the search a repository
// window's field drives (the search manager's, over the repository's
// controller) until its last results are published: the commits whose
// messages match, as many as a search gathers, and the files whose names
// match, for the history and the field's menu, for the term of kWords the
// argument names. Each search follows a
// cleared field, so that it is a new one. The text is no revision: the
// lookup that runs beside finds nothing and publishes nothing. The index,
// files too, holds the whole history first. Counters: when each list was
// published, and their sizes.
void SearchQuery(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  const QString word = kWords[state.range(0)];
  state.SetLabel(word.toStdString());
  CacheHome cache;
  std::string error;
  const std::shared_ptr<vantry::RepositoryController> controller = openController(error);
  if (!controller) return state.SkipWithError(error.c_str());
  const std::shared_ptr<vantry::SearchManager> manager = vantry::SearchManager::make(controller);
  // The stored index opens on the pool.
  while (manager && manager->isOpening()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  if (!manager || !manager->indexer()) return state.SkipWithError("the repository has no commit index");
  {
    bool indexed = false;
    platform::Subscription subscription =
        manager->indexer()->passFinished().subscribe([&](int) { indexed = true; });
    while (!indexed) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  }
  const auto owner = std::dynamic_pointer_cast<vantry::SearcherOwner>(manager->makeSearcherOwner());
  if (!owner || !owner->searcher() || !owner->searcher()->messageFetcher() ||
      !owner->searcher()->fileFetcher())
    return state.SkipWithError("the repository has no search");
  const vantry::Fetcher& messages = *owner->searcher()->messageFetcher();
  const vantry::Fetcher& files = *owner->searcher()->fileFetcher();
  // Lists of the text searched for, once its fetcher is over: the lookup
  // republishes the commits of the search before as it starts.
  const QString query = vantry::translatedQuery(word);
  std::optional<Clock::time_point> commitsPublished;
  std::optional<Clock::time_point> filesPublished;
  qsizetype commitCount = 0;
  qsizetype fileCount = 0;
  platform::Subscription commitResults =
      owner->commitResultsPublisher().subscribe([&](const QList<vantry::OID>& ids) {
        if (messages.isSearching() || messages.lastQuery() != query) return;
        commitsPublished = Clock::now();
        commitCount = ids.size();
      });
  platform::Subscription fileResults = owner->fileResultsPublisher().subscribe([&](const QStringList& paths) {
    if (files.isSearching() || files.lastQuery() != query) return;
    filesPublished = Clock::now();
    fileCount = paths.size();
  });
  double commitsSeconds = 0;
  double filesSeconds = 0;
  for (auto _ : state) {
    owner->search(QString());
    while (messages.isSearching() || files.isSearching())
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    commitsPublished.reset();
    filesPublished.reset();
    const Clock::time_point start = Clock::now();
    owner->search(word);
    while (!commitsPublished || !filesPublished)
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    const auto since = [&](Clock::time_point moment) {
      return std::chrono::duration<double>(moment - start).count();
    };
    commitsSeconds += since(*commitsPublished);
    filesSeconds += since(*filesPublished);
    state.SetIterationTime(since(std::max(*commitsPublished, *filesPublished)));
  }
  const double iterations = double(state.iterations());
  state.counters["results"] = double(commitCount);
  state.counters["files"] = double(fileCount);
  state.counters["commits_ms"] = 1000 * commitsSeconds / iterations;
  state.counters["files_ms"] = 1000 * filesSeconds / iterations;
}
BENCHMARK(SearchQuery)
    ->ArgName("term")
    ->DenseRange(0, int(kWords.size()) - 1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// Each word of the term a line of the message holds, in any case.
void SearchQueryGitLogGrep(benchmark::State& state) {
  const QString word = kWords[state.range(0)];
  state.SetLabel(word.toStdString());
  QStringList arguments = {QStringLiteral("log"),         QStringLiteral("--all"),
                           QStringLiteral("-i"),          QStringLiteral("--fixed-strings"),
                           QStringLiteral("--all-match"), QStringLiteral("--oneline")};
  for (const QString& part : word.split(QLatin1Char(' '))) arguments.append(QStringLiteral("--grep=") + part);
  qsizetype lines = 0;
  for (auto _ : state) lines = runGit(arguments).count(QLatin1Char('\n'));
  state.counters["results"] = double(lines);
}
BENCHMARK(SearchQueryGitLogGrep)
    ->ArgName("term")
    ->DenseRange(0, int(kWords.size()) - 1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
