// The search index brought up to date after one new commit: a copy of the
// generated history of 10,000 commits, indexed once, then a commit added on
// HEAD and the indexer's refresh timed until its pass has put the commit
// into the index; and the pass over an index that is current already. Each
// is timed to the moment the pass's end reaches the main thread: an event
// loop that waits for more events may return well after it. And the open of
// the repository of its own that a refresh which walks reads through.
// Beside them, `git log -1` over the same copy.
#include "GitCore/git/OID.h"
#include "GitCore/git/Repository.h"
#include "GitKit/search/SearchIndex.h"
#include "GitKit/search/SearchIndexLocation.h"
#include "GitKit/search/SearchIndexer.h"
#include "GitKit/search/SearchIndexerHost.h"
#include "bench/BenchInputs.h"
#include "bench/SearchBenchHost.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kCommits = 10000;

// Runs git in `folder` with a fixed identity; answers its trimmed output, or
// none when it failed.
std::optional<QString> git(const QString& folder, const QStringList& arguments) {
  QProcess process;
  process.setWorkingDirectory(folder);
  process.start(QStringLiteral("git"),
                QStringList{QStringLiteral("-c"), QStringLiteral("user.name=Bench"), QStringLiteral("-c"),
                            QStringLiteral("user.email=bench@example.com")} +
                    arguments);
  if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
    return std::nullopt;
  return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

// A copy of the bench repository that the benchmark may add commits to,
// with its commit-graph, as the original has.
struct RepositoryCopy {
  RepositoryCopy() {
    path = folder.filePath(QStringLiteral("copy"));
    cloned =
        git(folder.path(), {QStringLiteral("clone"), QStringLiteral("-q"), QStringLiteral("--no-checkout"),
                            vantry::bench::repository(kCommits), path})
            .has_value() &&
        git(path, {QStringLiteral("commit-graph"), QStringLiteral("write"), QStringLiteral("--reachable")})
            .has_value();
  }
  QTemporaryDir folder;
  QString path;
  bool cloned = false;
};

// Adds a commit on HEAD's branch without a work tree; answers its id.
std::optional<QString> addCommit(const QString& folder, int number) {
  const std::optional<QString> commit =
      git(folder, {QStringLiteral("commit-tree"), QStringLiteral("HEAD^{tree}"), QStringLiteral("-p"),
                   QStringLiteral("HEAD"), QStringLiteral("-m"),
                   QStringLiteral("Refresh the index after change %1").arg(number)});
  if (!commit || !git(folder, {QStringLiteral("update-ref"), QStringLiteral("HEAD"), *commit}))
    return std::nullopt;
  return commit;
}

// An indexer over the copy, whose first pass starts at once.
std::shared_ptr<vantry::SearchIndexer> makeIndexer(
    const std::shared_ptr<vantry::bench::SearchBenchHost>& host) {
  return vantry::SearchIndexer::make(host, vantry::writeIndexState, true);
}

void SearchIndexRefresh(benchmark::State& state) {
  QTemporaryDir caches;
  qputenv("XDG_CACHE_HOME", caches.path().toUtf8());
  RepositoryCopy copy;
  if (!copy.cloned) return state.SkipWithError("the bench repository could not be copied");
  const auto repository = vantry::bench::openRepository(copy.path, true);
  auto host = std::make_shared<vantry::bench::SearchBenchHost>(repository);
  std::vector<int> passes;
  Clock::time_point finished;
  // The first pass, untimed, indexes the whole history, as the application
  // has done before the user adds a commit.
  std::shared_ptr<vantry::SearchIndexer> indexer = makeIndexer(host);
  platform::Subscription subscription = indexer->passFinished().subscribe([&](int count) {
    passes.push_back(count);
    finished = Clock::now();
  });
  while (passes.empty()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  const int indexed = passes.front();
  int number = 0;
  for (auto _ : state) {
    const std::optional<QString> added = addCommit(copy.path, ++number);
    if (!added) return state.SkipWithError("git could not add a commit");
    const std::optional<vantry::OID> oid = vantry::OID::fromRawValue(*added);
    if (!oid) return state.SkipWithError("git answered no commit id");
    const QString document = vantry::searchDocumentURL(*oid);
    passes.clear();
    const Clock::time_point start = Clock::now();
    indexer->refreshIndex();
    while (passes.empty()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    state.SetIterationTime(std::chrono::duration<double>(finished - start).count());
    if (!host->messageIndex()->containsDocument(document))
      return state.SkipWithError("the pass ended without the new commit in the index");
    if (passes.front() != 1) return state.SkipWithError("the pass did not add exactly the new commit");
  }
  state.counters["indexed_before"] = double(indexed);
  subscription = platform::Subscription();
  indexer.reset();
  qunsetenv("XDG_CACHE_HOME");
}
BENCHMARK(SearchIndexRefresh)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

// An index that is already current, opened again: the pass the open
// starts, timed until it has finished without adding anything.
void SearchIndexRefreshCurrent(benchmark::State& state) {
  QTemporaryDir caches;
  qputenv("XDG_CACHE_HOME", caches.path().toUtf8());
  RepositoryCopy copy;
  if (!copy.cloned) return state.SkipWithError("the bench repository could not be copied");
  const auto repository = vantry::bench::openRepository(copy.path, true);
  auto host = std::make_shared<vantry::bench::SearchBenchHost>(repository);
  std::vector<int> passes;
  Clock::time_point finished;
  std::shared_ptr<vantry::SearchIndexer> indexer = makeIndexer(host);
  platform::Subscription subscription = indexer->passFinished().subscribe([&](int count) {
    passes.push_back(count);
    finished = Clock::now();
  });
  while (passes.empty()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  for (auto _ : state) {
    passes.clear();
    const Clock::time_point start = Clock::now();
    indexer->refreshIndex();
    while (passes.empty()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    state.SetIterationTime(std::chrono::duration<double>(finished - start).count());
    if (passes.front() != 0) return state.SkipWithError("a pass over a current index added commits");
  }
  subscription = platform::Subscription();
  indexer.reset();
  qunsetenv("XDG_CACHE_HOME");
}
BENCHMARK(SearchIndexRefreshCurrent)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

// What a refresh that walks pays for reading through a repository of its
// own: an open of the copy to HEAD's commit read, and the repository freed
// again; with its commit-graph read (1) and without (0).
void SearchIndexRefreshOwnRepository(benchmark::State& state) {
  RepositoryCopy copy;
  if (!copy.cloned) return state.SkipWithError("the bench repository could not be copied");
  const auto shared = vantry::bench::openRepository(copy.path, true);
  for (auto _ : state) {
    const std::shared_ptr<vantry::Repository> own =
        vantry::Repository::make(shared->url(), false, state.range(0) != 0);
    if (!own || !own->headCommit()) return state.SkipWithError("the copy could not be opened");
  }
}
BENCHMARK(SearchIndexRefreshOwnRepository)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

void SearchIndexRefreshGitLog(benchmark::State& state) {
  const QString folder = vantry::bench::repository(kCommits);
  for (auto _ : state) {
    const std::optional<QString> message = git(
        folder, {QStringLiteral("log"), QStringLiteral("-1"), QStringLiteral("--format=%H %an %ae %s %b")});
    if (!message) return state.SkipWithError("git log failed");
    benchmark::DoNotOptimize(message->size());
  }
}
BENCHMARK(SearchIndexRefreshGitLog)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
