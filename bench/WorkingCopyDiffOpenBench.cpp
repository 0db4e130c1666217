// The working copy's diff in a repository window: a work tree with 1,000
// changed C++ files and 100,000 rewritten lines (changedWorkTree()), or,
// with VANTRY_BENCH_REPO, a private clone of that repository with one line
// in three of 1,000 of its text files rewritten (workingCopyChanges()), from
// the client's request to the first paint of the text and to the whole diff
// in it, through the real working-copy diff service. The times include the
// client's quiet time before a request goes out
// (LocalChangesDiffManager::kRequestDelay, counter quiet_ms). "Whole" is
// all the view shows: an update brings in at most 500 files, and the rest
// waits behind the view's banner (counters files and shown_files). Each
// iteration opens a new document, so that no built text of a run before
// counts; its history is read before the request, as a running
// application's is when its working copy changes, so that the walk of a
// large history does not run beside the diff. Next to `git diff` (the
// whole) and `git diff | head -200` (the first screen) in the same run,
// and in turns with `git diff`, round by round
// (WorkingCopyDiffAlternating). Offscreen, 1000x800.
#include "bench/BenchInputs.h"
#include "bench/WorkingCopyDiffWindow.h"

#include "GitCore/diff/Diff.h"
#include "GitCore/diff/WorkspaceDiff.h"
#include "GitCore/git/Preferences.h"
#include "GitCore/git/Repository.h"
#include "GitKit/difftext/DiffTextController.h"
#include "GitKit/diffview/HighlightTransport.h"
#include "GitKit/document/LocalChangesDiffManager.h"
#include "platform/ui/text/TextStorage.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QProcess>
#include <QUrl>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <memory>
#include <numeric>
#include <vector>

namespace {

using namespace vantry;

// WC_FILES picks another count of changed files.
QString workTree() {
  const int files = qEnvironmentVariableIntValue("WC_FILES");
  return bench::workingCopyChanges(files > 0 ? files : 1000);
}

double milliseconds(std::chrono::steady_clock::duration duration) {
  return std::chrono::duration<double, std::milli>(duration).count();
}

void WorkingCopyDiffOpen(benchmark::State& state) {
  const QString folder = workTree();
  double first = 0;
  double whole = 0;
  std::size_t files = 0;
  std::size_t shownFiles = 0;
  qsizetype characters = 0;
  for (auto _ : state) {
    // Opening the window and the service's first answer are not timed.
    auto window = std::make_unique<bench::WorkingCopyDiffWindow>(folder, true, HighlightTransport::service());
    const std::optional<bench::WorkingCopyDiffWindow::Timing> timing = window->request();
    if (!timing) return state.SkipWithError("the working copy's diff was not shown");
    first += milliseconds(timing->firstPaint);
    whole += milliseconds(timing->whole);
    state.SetIterationTime(std::chrono::duration<double>(timing->whole).count());
    files = window->client().result()->diff().size();
    shownFiles = window->controller().diffTextController()->representedDeltas().size();
    characters = window->controller().textStorage()->length();
    window.reset();
    QApplication::processEvents();
  }
  const double iterations = double(state.iterations());
  state.counters["first_paint_ms"] = first / iterations;
  state.counters["whole_ms"] = whole / iterations;
  state.counters["quiet_ms"] = double(LocalChangesDiffManager::kRequestDelay.count());
  state.counters["files"] = double(files);
  state.counters["shown_files"] = double(shownFiles);
  state.counters["characters"] = double(characters);
}
BENCHMARK(WorkingCopyDiffOpen)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// The service's own part of the above, on this thread and without the
// transport or the window: the candidate pre-scan, libgit2's diff, the
// first screen and every file's patch, as the working-copy diff service
// computes them for a request (counters: the pre-scan, libgit2's list, the
// first screen, the patches). Beside `git diff` in the same run.
void WorkingCopyDiffService(benchmark::State& state) {
  const QString folder = workTree();
  const Preferences::ContextLinesScope contextLines(Preferences::numberOfContextLines());
  std::size_t files = 0;
  // The steps' times, split as the counters name them.
  std::array<double, 4> steps{};
  for (auto _ : state) {
    const auto repository = Repository::make(QUrl::fromLocalFile(folder), false);
    const auto start = std::chrono::steady_clock::now();
    const QStringList candidates = workspaceCandidatePaths(repository);
    const auto scanned = std::chrono::steady_clock::now();
    const std::shared_ptr<Diff> diff = workspaceDiff(repository, candidates);
    if (!diff) return state.SkipWithError("no diff of the working copy");
    const auto listed = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(diff->truncatedDeltas(200, repository));
    const auto firstScreen = std::chrono::steady_clock::now();
    files = diff->sharedDeltas()->size();
    const auto patched = std::chrono::steady_clock::now();
    steps[0] += milliseconds(scanned - start);
    steps[1] += milliseconds(listed - scanned);
    steps[2] += milliseconds(firstScreen - listed);
    steps[3] += milliseconds(patched - firstScreen);
  }
  const double iterations = double(state.iterations());
  state.counters["scan_ms"] = steps[0] / iterations;
  state.counters["list_ms"] = steps[1] / iterations;
  state.counters["first_screen_ms"] = steps[2] / iterations;
  state.counters["patches_ms"] = steps[3] / iterations;
  state.counters["files"] = double(files);
}
BENCHMARK(WorkingCopyDiffService)->Unit(benchmark::kMillisecond)->UseRealTime();

// `command` run by the shell in the work tree; its output's size, or -1.
qint64 runInWorkTree(const QString& folder, const QString& command) {
  QProcess shell;
  shell.setWorkingDirectory(folder);
  shell.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), command});
  shell.waitForFinished(-1);
  if (shell.exitStatus() != QProcess::NormalExit || shell.exitCode() != 0) return -1;
  return shell.readAllStandardOutput().size();
}

void WorkingCopyDiffGitDiff(benchmark::State& state) {
  const QString folder = workTree();
  qint64 bytes = 0;
  for (auto _ : state) {
    bytes = runInWorkTree(folder, QStringLiteral("git diff"));
    if (bytes < 0) return state.SkipWithError("git diff failed");
  }
  state.counters["bytes"] = double(bytes);
}
BENCHMARK(WorkingCopyDiffGitDiff)->Unit(benchmark::kMillisecond)->UseRealTime();

// `git diff` and the window's whole diff (as WorkingCopyDiffOpen times it)
// in turns, WC_ROUNDS rounds (8 unless told) after one round of each not
// counted (the process's first window pays for caches a running
// application has), so that both meet the machine in the same state: each
// round on stderr, and the ranges over the rounds as counters, the
// window's also less the client's quiet time, and the ratio of the latter
// to `git diff` of the same round.
void WorkingCopyDiffAlternating(benchmark::State& state) {
  const QString folder = workTree();
  const int given = qEnvironmentVariableIntValue("WC_ROUNDS");
  const int rounds = given > 0 ? given : 8;
  const double quiet = double(LocalChangesDiffManager::kRequestDelay.count());
  std::vector<double> git;
  std::vector<double> whole;
  std::vector<double> ratios;
  for (auto _ : state) {
    {
      bench::WorkingCopyDiffWindow warm(folder, false, HighlightTransport::service());
      if (runInWorkTree(folder, QStringLiteral("git diff")) < 0 || !warm.request())
        return state.SkipWithError("the round not counted failed");
    }
    QApplication::processEvents();
    for (int round = 0; round < rounds; ++round) {
      auto window =
          std::make_unique<bench::WorkingCopyDiffWindow>(folder, false, HighlightTransport::service());
      const auto started = std::chrono::steady_clock::now();
      if (runInWorkTree(folder, QStringLiteral("git diff")) < 0)
        return state.SkipWithError("git diff failed");
      git.push_back(milliseconds(std::chrono::steady_clock::now() - started));
      const std::optional<bench::WorkingCopyDiffWindow::Timing> timing = window->request();
      if (!timing) return state.SkipWithError("the working copy's diff was not shown");
      whole.push_back(milliseconds(timing->whole));
      ratios.push_back((whole.back() - quiet) / git.back());
      std::fprintf(stderr,
                   "round %d: git diff %.0f ms, window %.0f ms (%.0f ms less the quiet time), %.2fx\n",
                   round + 1, git.back(), whole.back(), whole.back() - quiet, ratios.back());
      window.reset();
      QApplication::processEvents();
    }
    state.SetIterationTime(0.001 * std::accumulate(whole.begin(), whole.end(), 0.0));
  }
  const auto [gitMin, gitMax] = std::minmax_element(git.begin(), git.end());
  const auto [wholeMin, wholeMax] = std::minmax_element(whole.begin(), whole.end());
  const auto [ratioMin, ratioMax] = std::minmax_element(ratios.begin(), ratios.end());
  state.counters["git_min_ms"] = *gitMin;
  state.counters["git_max_ms"] = *gitMax;
  state.counters["whole_min_ms"] = *wholeMin;
  state.counters["whole_max_ms"] = *wholeMax;
  state.counters["quiet_ms"] = quiet;
  state.counters["ratio_min"] = *ratioMin;
  state.counters["ratio_max"] = *ratioMax;
}
BENCHMARK(WorkingCopyDiffAlternating)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

// The first screen of git's diff: head ends the pipe after 200 lines.
void WorkingCopyDiffGitDiffHead(benchmark::State& state) {
  const QString folder = workTree();
  for (auto _ : state) {
    if (runInWorkTree(folder, QStringLiteral("git diff | head -200")) < 0)
      return state.SkipWithError("git diff | head failed");
  }
}
BENCHMARK(WorkingCopyDiffGitDiffHead)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
