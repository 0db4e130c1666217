/*
 * Times the building of the sidebar's reference tree, and git's listing as a yardstick, on a
 * repository generated with the same counts for both. The repository is opened once before the
 * timed loop, while the git side starts a new process in each iteration.
 */
#include "GitCore/git/Repository.h"
#include "GitCore/repository/ReferenceManager.h"
#include "GitCore/repository/RepositoryControllerState.h"
#include "bench/BenchInputs.h"

#include <QProcess>
#include <QUrl>

#include <benchmark/benchmark.h>

namespace {

constexpr int kBranches = 5000;
constexpr int kTags = 5000;

// The whole road from the repository to the sidebar: the snapshot, the
// reference state with its sorted lists and commit maps, and the tree.
void ReferenceTree(benchmark::State& state) {
  const QUrl url = QUrl::fromLocalFile(vantry::bench::referencesRepository(kBranches, kTags));
  const std::shared_ptr<vantry::Repository> repository = vantry::Repository::make(url, false);
  int64_t items = 0;
  for (auto _ : state) {
    const vantry::RepositoryControllerState snapshot = vantry::RepositoryControllerState::build(repository);
    // The empty state passed in is new each time, so no result of the iteration before is handed
    // on through it.
    const vantry::ReferenceManagerState references = vantry::ReferenceManager::computeState(
        repository, vantry::ReferenceManagerInputState(snapshot), vantry::ReferenceManagerState(), false);
    const std::shared_ptr<vantry::SourceListItem> root =
        vantry::ReferenceManager::buildSourceList(references, false);
    // The second group is taken by its position, so this depends on the order in which
    // buildSourceList adds the groups.
    items = root->localBranchesGroup()->childCount() + root->child(3)->childCount();
    benchmark::DoNotOptimize(items);
  }
  state.counters["branches"] = kBranches;
  state.counters["tags"] = kTags;
}
BENCHMARK(ReferenceTree)->Unit(benchmark::kMillisecond);

// git listing the same references with their peeled targets, for scale.
void ReferenceTreeGitForEachRef(benchmark::State& state) {
  const QString folder = vantry::bench::referencesRepository(kBranches, kTags);
  for (auto _ : state) {
    QProcess git;
    git.setWorkingDirectory(folder);
    git.start(QStringLiteral("git"), {QStringLiteral("for-each-ref"),
                                      QStringLiteral("--format=%(refname) %(objectname) %(*objectname)")});
    // No time limit. QProcess reads the output while it waits, so a listing larger than the pipe's
    // buffer does not block git.
    git.waitForFinished(-1);
    benchmark::DoNotOptimize(git.readAllStandardOutput().size());
  }
}
BENCHMARK(ReferenceTreeGitForEachRef)->Unit(benchmark::kMillisecond);

}  // namespace
