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
#include "bench/BenchInputs.h"
#include "bench/SearchBenchHost.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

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

// Runs one pass of a new indexer over the host's index, as an open of the
// repository does; answers the commits it added.
int runPass(const std::shared_ptr<vantry::bench::SearchBenchHost>& host) {
  int added = -1;
  std::shared_ptr<vantry::SearchIndexer> indexer = vantry::SearchIndexer::make(host);
  platform::Subscription subscription = indexer->passFinished().subscribe([&](int count) { added = count; });
  while (added < 0) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  return added;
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

// An open of a repository whose index holds the whole history: with the
// state the last pass saved (cut_short:0), and with a state that names no
// youngest commit (cut_short:1), as after first passes that refreshes cut
// short, so that the pass walks the whole history. Either adds nothing.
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

// A number inside some of the generated messages ("change N").
const QString kWord = QStringLiteral("777");

void SearchQuery(benchmark::State& state) {
  CacheHome cache;
  const auto repository = vantry::bench::openRepository(vantry::bench::repository(kCommits), true);
  auto host = std::make_shared<vantry::bench::SearchBenchHost>(repository);
  {
    int added = -1;
    std::shared_ptr<vantry::SearchIndexer> indexer = vantry::SearchIndexer::make(host);
    platform::Subscription subscription =
        indexer->passFinished().subscribe([&](int count) { added = count; });
    while (added < 0) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  }
  std::shared_ptr<vantry::Fetcher> fetcher = vantry::MessageFetcher::make(host->messageIndex());
  qsizetype found = 0;
  for (auto _ : state) {
    fetcher->fetch(kWord, true);
    // Until the bounded search is over and its last list has arrived.
    bool reached = false;
    while (!reached) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
      if (!fetcher->isSearching()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        reached = true;
      }
    }
    found = fetcher->results().value().size();
  }
  state.counters["results"] = double(found);
}
BENCHMARK(SearchQuery)->Unit(benchmark::kMillisecond);

void SearchQueryGitLogGrep(benchmark::State& state) {
  qsizetype lines = 0;
  for (auto _ : state)
    lines = runGit({QStringLiteral("log"), QStringLiteral("--all"), QStringLiteral("-i"),
                    QStringLiteral("--grep=") + kWord, QStringLiteral("--oneline")})
                .count(QLatin1Char('\n'));
  state.counters["results"] = double(lines);
}
BENCHMARK(SearchQueryGitLogGrep)->Unit(benchmark::kMillisecond);

}  // namespace
