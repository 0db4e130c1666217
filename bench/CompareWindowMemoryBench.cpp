// The memory a comparison window holds once syntax colour has arrived: two
// generated C++ files of the argument's line count (the right one with about
// one line in 50 edited) opened in a comparison window, offscreen at
// 1400x900, until both panes have applied the highlighting service's
// tokens. The whole process tree (this process and its services) is sampled
// all at once every few milliseconds. Counters: `tree_mb`, the most the tree
// held at one moment (resident sets added up), with `app_mb` and
// `services_mb` its two parts at that moment; `tree_pss_mb`, the same in
// proportional sets (shared pages counted once in all); `peaks_sum_mb`, the
// peaks of this process and of each service added up although they came at
// different moments, for comparison with earlier figures; `paint_mb`, the
// peak of this process at the first paint of the compared texts; `text_mb`,
// the two files' size. One iteration per argument: a service holds on to its
// peak, so a second round in the same process would not measure anew.
//
// Beside it, `CompareWindowMemoryKDiff3` opens the same files in KDiff3
// (offscreen, a home of its own) and samples its tree the same way until it
// has been idle for a second; skipped where KDiff3 is not installed.
#include "bench/ApplicationDocumentsForBench.h"
#include "bench/BenchInputs.h"
#include "bench/TreeMemorySampler.h"

#include "Keel2Kit/compare/Keel2ViewController.h"
#include "Keel2Kit/panes/MergeToolTextView.h"
#include "Keel2Kit/panes/MergeToolTextViewController.h"
#include "app/comparison/ComparisonDocument.h"
#include "app/comparison/ComparisonWindowController.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using vantry::MergePane;
using vantry::bench::TreeMemorySampler;

// The two files of `lines` lines, written once.
std::pair<QString, QString> codeFiles(int lines) {
  const QByteArray left = vantry::bench::generatedText(lines, 71);
  const QByteArray right = vantry::bench::editedText(left, 50, 72);
  return {vantry::bench::fileWithContents(QStringLiteral("memory-left-%1.cpp").arg(lines), left),
          vantry::bench::fileWithContents(QStringLiteral("memory-right-%1.cpp").arg(lines), right)};
}

long statusKiB(int pid, const char* field) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  const std::string prefix = std::string(field) + ":";
  for (std::string line; std::getline(status, line);) {
    if (line.rfind(prefix, 0) == 0) return std::atol(line.c_str() + prefix.size());
  }
  return 0;
}

// Resets the peak of a running service, so that one started by an earlier
// benchmark of this run counts from here.
void resetPeakOf(int pid) { std::ofstream("/proc/" + std::to_string(pid) + "/clear_refs") << "5"; }

void setTreeCounters(benchmark::State& state, const TreeMemorySampler::Peak& peak, double textMiB) {
  state.counters["tree_mb"] = peak.treeRssMiB;
  state.counters["app_mb"] = peak.rootRssMiB;
  state.counters["services_mb"] = peak.belowRssMiB;
  state.counters["tree_pss_mb"] = peak.treePssMiB;
  state.counters["text_mb"] = textMiB;
}

double textMiBOf(const QString& left, const QString& right) {
  return double(QFileInfo(left).size() + QFileInfo(right).size()) / (1024.0 * 1024.0);
}

void CompareWindowMemory(benchmark::State& state) {
  const int lines = int(state.range(0));
  const auto [left, right] = codeFiles(lines);
  TreeMemorySampler::Peak peak;
  long peaksSumKiB = 0;
  long firstPaintKiB = 0;
  for (auto _ : state) {
    state.PauseTiming();
    for (const int child : TreeMemorySampler::descendants(getpid())) resetPeakOf(child);
    vantry::bench::resetPeakMemory();
    state.ResumeTiming();

    TreeMemorySampler sampler(getpid());
    // Through the application's document controller, as every window's.
    vantry::bench::applicationDocuments();
    auto document = std::make_shared<vantry::app::ComparisonDocument>();
    document->makeWindowControllers();
    vantry::app::ComparisonWindowController* controller = document->comparisonWindowController();
    controller->window()->resize(1400, 900);
    controller->showWindow();
    vantry::Keel2ViewController* keel2 = controller->keel2ViewController();
    int highlighted = 0;
    long paintKiB = 0;
    QEventLoop loop;
    QObject::connect(controller, &vantry::app::ComparisonWindowController::comparisonDidFinish, &loop, [&] {
      keel2->repaint();
      paintKiB = vantry::bench::peakMemoryKiB();
    });
    for (const MergePane pane : {MergePane::left, MergePane::right}) {
      QObject::connect(keel2->pane(pane), &vantry::MergeToolTextViewController::tokensApplied, &loop, [&] {
        if (++highlighted == 2) loop.quit();
      });
    }
    // Adding the entries starts the comparison, as a drop or an open does.
    document->addFileEntries({QUrl::fromLocalFile(left), QUrl::fromLocalFile(right)});
    loop.exec();
    keel2->repaint();

    state.PauseTiming();
    peak = sampler.stop();
    firstPaintKiB = paintKiB;
    peaksSumKiB = vantry::bench::peakMemoryKiB();
    for (const int child : TreeMemorySampler::descendants(getpid())) peaksSumKiB += statusKiB(child, "VmHWM");
    if (controller->changeCount() == 0) state.SkipWithError("nothing was compared");
    const QUrl package = document->fileUrl();
    document->close();
    document.reset();
    if (!package.isEmpty()) QDir(QFileInfo(package.toLocalFile()).absolutePath()).removeRecursively();
    QApplication::processEvents();
    state.ResumeTiming();
  }
  setTreeCounters(state, peak, textMiBOf(left, right));
  state.counters["peaks_sum_mb"] = double(peaksSumKiB) / 1024.0;
  state.counters["paint_mb"] = double(firstPaintKiB) / 1024.0;
}
BENCHMARK(CompareWindowMemory)
    ->Arg(10'000)
    ->Arg(100'000)
    ->Arg(1'000'000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

// The CPU time of a process and the children it waited for, in clock ticks.
long cpuTicks(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(stat, line);
  const std::size_t close = line.rfind(')');
  if (close == std::string::npos) return -1;
  std::istringstream fields(line.substr(close + 2));
  std::string field;
  long ticks = 0;
  for (int index = 0; index < 15 && fields >> field; ++index) {
    if (index >= 11) ticks += std::atol(field.c_str());  // utime, stime, cutime, cstime
  }
  return ticks;
}

void CompareWindowMemoryKDiff3(benchmark::State& state) {
  const QString kdiff3 = QStandardPaths::findExecutable(QStringLiteral("kdiff3"));
  if (kdiff3.isEmpty()) {
    state.SkipWithError("KDiff3 is not installed");
    return;
  }
  const int lines = int(state.range(0));
  const auto [left, right] = codeFiles(lines);
  TreeMemorySampler::Peak peak;
  for (auto _ : state) {
    QTemporaryDir home;
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process.setProcessEnvironment(environment);
    process.setProgram(kdiff3);
    process.setArguments({left, right});
    process.start();
    if (!process.waitForStarted()) {
      state.SkipWithError("KDiff3 did not start");
      return;
    }
    const pid_t pid = pid_t(process.processId());
    TreeMemorySampler sampler(pid);
    // Done when its CPU time has not moved for a second, after it has
    // started to use some.
    QElapsedTimer timer;
    timer.start();
    long last = cpuTicks(pid);
    QElapsedTimer quiet;
    quiet.start();
    while (process.state() == QProcess::Running && timer.elapsed() < 300'000) {
      QThread::msleep(100);
      const long now = cpuTicks(pid);
      if (now != last) {
        last = now;
        quiet.restart();
      } else if (quiet.elapsed() >= 1000 && now > 0) {
        break;
      }
    }
    peak = sampler.stop();
    process.kill();
    process.waitForFinished();
  }
  setTreeCounters(state, peak, textMiBOf(left, right));
}
BENCHMARK(CompareWindowMemoryKDiff3)
    ->Arg(10'000)
    ->Arg(100'000)
    ->Arg(1'000'000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

}  // namespace
