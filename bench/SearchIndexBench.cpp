#include "GitCore/git/Repository.h"
#include "GitCore/git/RevWalk.h"
#include "GitCore/repository/RepositoryController.h"
#include "GitKit/search/Fetcher.h"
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

// A history of the size of a mid-sized project.
constexpr int kCommits = 10000;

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

// Indexes the whole history into an empty index; answers the commits added.
int buildIndex(const std::shared_ptr<vantry::Repository>& repository) {
  CacheHome cache;
  auto host = std::make_shared<vantry::bench::SearchBenchHost>(repository);
  int added = -1;
  std::shared_ptr<vantry::SearchIndexer> indexer = vantry::SearchIndexer::make(host);
  platform::Subscription subscription = indexer->passFinished().subscribe([&](int count) { added = count; });
  while (added < 0) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  return added;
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
    while (added < 0) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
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
