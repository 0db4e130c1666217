// The diff view of the largest commit (largeCommit(): 5,000 changed files
// and 20 renames) in a repository window: from selecting the commit to the
// first paint of its text (the diff cut to the lines that fit the window)
// and to the whole diff in the text, through the real commit-diff service.
// The whole diff is the service's complete answer: patches loaded while
// fewer than Diff::kPopulatedLineBudget lines are populated, the other
// files as placeholders to be shown on demand.
// Each iteration opens a new document, so that neither the service's
// answers nor the built texts of a run before count; the service itself
// runs already, as it does once a window showed one commit. Next to git's
// own patch of the commit in the same run (CommitDiffGitDiffTree, the twin
// of the one in vantry-bench). Offscreen, 1000x800.
#include "bench/BenchInputs.h"
#include "bench/RepositoryDiffWindow.h"

#include "GitCore/diff/CommitDiffManager.h"
#include "GitCore/git/Changeset.h"
#include "GitCore/git/Repository.h"
#include "GitCore/repository/RepositoryController.h"
#include "GitKit/difftext/DiffTextController.h"
#include "GitKit/document/CommitDiffTextViewController.h"
#include "GitKit/document/RepositoryDocument.h"
#include "platform/ui/text/TextStorage.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QProcess>

#include <algorithm>
#include <atomic>
#include <memory>

namespace {

using namespace vantry;
using Clock = std::chrono::steady_clock;

std::int64_t loadedDeltas(const std::vector<Delta>& deltas) {
  return std::count_if(deltas.begin(), deltas.end(), [](const Delta& delta) { return !delta.isTruncated(); });
}

// One window that selects the commit, and what it measured.
struct CommitOpen {
  double firstSeconds = 0;
  double wholeSeconds = 0;
  std::size_t files = 0;
  std::int64_t loadedFiles = 0;  // with their patch in the text
  qsizetype characters = 0;
  bool failed = false;
};

CommitOpen openCommitOnce(const bench::LargeCommit& input,
                          std::shared_ptr<RepositoryDocument>* keep = nullptr) {
  bench::RepositoryDiffWindow window(std::make_shared<RepositoryDocument>(), input.repository);
  if (!window.isOpen()) return CommitOpen{.failed = true};
  auto controller = std::make_shared<CommitDiffTextViewController>();
  window.show(controller);
  RepositoryDocument& document = window.document();
  const std::optional<Commit> commit =
      document.repositoryController()->repository()->commit(*OID::fromRawValue(input.commit));
  if (!commit || !controller->diffTextController()) return CommitOpen{.failed = true};

  // The service's answers for the commit, as they reach the document's
  // client (on the connection's queue): the second is the whole diff.
  struct Answers {
    std::atomic<int> count{0};
    std::atomic<std::int64_t> wholeLoaded{-1};
  };
  auto answers = std::make_shared<Answers>();
  const platform::Subscription listening =
      document.repositoryController()
          ->commitDiffManager()
          ->resultPublisher(window.sharedDocument())
          .subscribe([answers, sha = input.commit](const InternalCommitDiffResult& result) {
            if (result.commitSHA() != sha) return;
            if (++answers->count == 2) answers->wholeLoaded = loadedDeltas(result.diff());
          });

  const auto isWhole = [&] {
    if (answers->count < 2 || controller->diffTextController()->isUpdating()) return false;
    const std::optional<std::vector<Delta>> shown = controller->diff();
    return shown && loadedDeltas(*shown) == answers->wholeLoaded && controller->loadingBox()->isHidden();
  };
  const Clock::time_point start = Clock::now();
  document.setSelectedChangesets({Changeset::forCommit(*commit)});
  if (!bench::pumpMainUntil([&] { return window.probe()->firstPaint().has_value(); }) ||
      !bench::pumpMainUntil(isWhole)) {
    return CommitOpen{.failed = true};
  }
  // The whole text painted too.
  controller->textView()->viewport()->repaint();
  CommitOpen result;
  result.wholeSeconds = std::chrono::duration<double>(Clock::now() - start).count();
  result.firstSeconds = std::chrono::duration<double>(*window.probe()->firstPaint() - start).count();
  result.files = controller->diff()->size();
  result.loadedFiles = answers->wholeLoaded;
  result.characters = controller->textStorage()->length();
  if (keep) *keep = window.sharedDocument();
  return result;
}

void CommitDiffViewOpen(benchmark::State& state) {
  const bench::LargeCommit input = bench::largeCommit();
  // One untimed open starts the service and reads the repository into the
  // system's file cache; its document stays open, so that the service keeps
  // running for the timed ones.
  std::shared_ptr<RepositoryDocument> warm;
  if (openCommitOnce(input, &warm).failed) return state.SkipWithError("the commit's diff was not shown");
  QApplication::processEvents();

  double first = 0;
  double whole = 0;
  CommitOpen last;
  for (auto _ : state) {
    last = openCommitOnce(input);
    if (last.failed) return state.SkipWithError("the commit's diff was not shown");
    first += last.firstSeconds;
    whole += last.wholeSeconds;
    state.SetIterationTime(last.wholeSeconds);
    // Closing the window is not part of the next open.
    QApplication::processEvents();
  }
  const double iterations = double(state.iterations());
  state.counters["first_paint_ms"] = 1000 * first / iterations;
  state.counters["whole_ms"] = 1000 * whole / iterations;
  state.counters["files"] = double(last.files);
  state.counters["loaded_files"] = double(last.loadedFiles);
  state.counters["characters"] = double(last.characters);
}
BENCHMARK(CommitDiffViewOpen)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// git's own patch of the same commit, in the same run.
void CommitDiffGitDiffTree(benchmark::State& state) {
  const bench::LargeCommit input = bench::largeCommit();
  qint64 bytes = 0;
  for (auto _ : state) {
    QProcess git;
    git.setWorkingDirectory(input.repository);
    git.start(QStringLiteral("git"),
              {QStringLiteral("diff-tree"), QStringLiteral("-p"), QStringLiteral("-M"), input.commit});
    git.waitForFinished(-1);
    if (git.exitCode() != 0) return state.SkipWithError("git diff-tree failed");
    bytes = git.readAllStandardOutput().size();
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["bytes"] = double(bytes);
}
BENCHMARK(CommitDiffGitDiffTree)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
