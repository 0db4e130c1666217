// The memory a comparison window holds once syntax colour has arrived: two
// generated C++ files of the argument's line count (the right one with about
// one line in 50 edited) opened in a comparison window, offscreen at
// 1400x900, until both panes have applied the highlighting service's
// tokens. The whole process tree (this process and its services) is sampled
// all at once every few milliseconds. Counters: `tree_mb`, the most the tree
// held at one moment (resident sets added up), with `app_mb` and
// `services_mb` its two parts at that moment, the latter also by process
// name (`chromawell_mb`: the highlighting service with its lexer workers,
// `pathwarden_mb`: the file-status service), and their anonymous parts
// (`app_anon_mb`, `services_anon_mb`: heaps, stacks and the pages a forked
// worker was given; the rest of a resident set is pages of files, the
// libraries above all, which each process mapping them counts again);
// `tree_pss_mb`, the same in
// proportional sets (shared pages counted once in all), with its parts
// `app_pss_mb` and `services_pss_mb`; `peaks_sum_mb`, the
// peaks of this process and of each service added up although they came at
// different moments, for comparison with earlier figures; `paint_mb`, the
// peak of this process at the first paint of the compared texts; `text_mb`,
// the two files' size. The highlighting service's byte-code cache is filled
// first, as any start after the first finds it. One iteration per argument: a service holds on to its
// peak, so a second round in the same process would not measure anew.
//
// Beside it, `CompareWindowMemoryKDiff3` opens the same files in KDiff3
// (offscreen, a home of its own) and samples its tree the same way until it
// has been idle for a second; skipped where KDiff3 is not installed. The
// three-way merges through git's mergetool are at the end.
#include "bench/ApplicationDocumentsForBench.h"
#include "bench/BenchInputs.h"
#include "bench/MergetoolSession.h"
#include "bench/TreeMemorySampler.h"

#include "Keel2Kit/compare/Keel2ViewController.h"
#include "Keel2Kit/panes/MergeToolTextView.h"
#include "Keel2Kit/panes/MergeToolTextViewController.h"
#include "app/comparison/ComparisonDocument.h"
#include "app/comparison/ComparisonWindowController.h"
#include "app/shelf/Shelf.h"
#include "app/shelf/ShelfEntry.h"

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
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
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
  state.counters["app_anon_mb"] = peak.rootAnonMiB;
  state.counters["services_anon_mb"] = peak.belowAnonMiB;
  for (const auto& [name, mib] : peak.belowRssMiBByName) state.counters[name + "_mb"] = mib;
  state.counters["tree_pss_mb"] = peak.treePssMiB;
  state.counters["app_pss_mb"] = peak.rootPssMiB;
  state.counters["services_pss_mb"] = peak.belowPssMiB;
  state.counters["text_mb"] = textMiB;
}

double textMiBOf(const QString& left, const QString& right) {
  return double(QFileInfo(left).size() + QFileInfo(right).size()) / (1024.0 * 1024.0);
}

// Fills the highlighting service's byte-code cache (the folder "vantry/
// pycache" of this run's own caches, which the service inherits) as its
// first start leaves it, by the system's Python, whose library the service
// embeds: a window is measured as on every start after the first. A first
// start compiles Pygments and the standard library modules it reads, for
// some megabytes more at the start and about three kept for good.
void fillHighlightingCaches() {
  const QString caches = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
  const QString python =
      QStandardPaths::findExecutable(QStringLiteral("python3"), {QStringLiteral("/usr/bin")});
  if (caches.isEmpty() || python.isEmpty()) return;
  QProcess process;
  process.start(python, {QStringLiteral("-I"), QStringLiteral("-X"),
                         QStringLiteral("pycache_prefix=") + caches + QStringLiteral("/vantry/pycache"),
                         QStringLiteral("-c"), QStringLiteral("import fnmatch, pygments.lexers.c_cpp")});
  process.waitForFinished(60'000);
}

void CompareWindowMemory(benchmark::State& state) {
  const int lines = int(state.range(0));
  const auto [left, right] = codeFiles(lines);
  TreeMemorySampler::Peak peak;
  long peaksSumKiB = 0;
  long firstPaintKiB = 0;
  for (auto _ : state) {
    state.PauseTiming();
    fillHighlightingCaches();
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

// A saved comparison whose side A is a clipping of the argument's size in
// MiB (generated C++) and side B a 10,000-line one, put on the shelf as a
// paste puts them: the tree's peak until the comparison has finished and
// the package holding both is written. The clippings' texts are this
// process's own until the shelf takes them, so they count as the shelf's.
void ClippingCompareMemory(benchmark::State& state) {
  const qsizetype bytes = qsizetype(state.range(0)) * 1024 * 1024;
  const QByteArray block = vantry::bench::generatedText(100'000, 73);
  TreeMemorySampler::Peak peak;
  for (auto _ : state) {
    state.PauseTiming();
    QString big;
    big.reserve(bytes + block.size());
    while (big.size() < bytes) big.append(QLatin1StringView(block));
    const QString small = QString::fromLatin1(vantry::bench::generatedText(10'000, 74));
    for (const int child : TreeMemorySampler::descendants(getpid())) resetPeakOf(child);
    vantry::bench::resetPeakMemory();
    state.ResumeTiming();

    TreeMemorySampler sampler(getpid());
    vantry::bench::applicationDocuments();
    auto document = std::make_shared<vantry::app::ComparisonDocument>();
    document->makeWindowControllers();
    vantry::app::ComparisonWindowController* controller = document->comparisonWindowController();
    controller->window()->resize(1400, 900);
    controller->showWindow();
    QEventLoop loop;
    QObject::connect(controller, &vantry::app::ComparisonWindowController::comparisonDidFinish, &loop,
                     &QEventLoop::quit);
    document->shelf().setAEntry(vantry::app::ShelfEntry::clipping(std::exchange(big, QString())));
    document->shelf().setBEntry(vantry::app::ShelfEntry::clipping(small));
    loop.exec();
    controller->keel2ViewController()->repaint();
    QApplication::processEvents();

    state.PauseTiming();
    peak = sampler.stop();
    if (controller->changeCount() == 0) state.SkipWithError("nothing was compared");
    const QUrl package = document->fileUrl();
    document->close();
    document.reset();
    if (!package.isEmpty()) QDir(QFileInfo(package.toLocalFile()).absolutePath()).removeRecursively();
    QApplication::processEvents();
    state.ResumeTiming();
  }
  setTreeCounters(state, peak, double(bytes) / (1024.0 * 1024.0));
}
BENCHMARK(ClippingCompareMemory)->Arg(200)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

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

long treeCpuTicks(pid_t root) {
  long ticks = cpuTicks(root);
  for (const pid_t child : TreeMemorySampler::descendants(root)) ticks += std::max(cpuTicks(child), 0L);
  return ticks;
}

// Waits until the tree of `root` has used CPU time since the call and then
// none for a second: the peer has loaded its files and settled. False when
// `running` turned false first or five minutes went by.
bool waitUntilSettled(pid_t root, const std::function<bool()>& running) {
  QElapsedTimer timer;
  timer.start();
  const long first = treeCpuTicks(root);
  long last = first;
  QElapsedTimer quiet;
  quiet.start();
  while (running() && timer.elapsed() < 300'000) {
    QThread::msleep(100);
    const long now = treeCpuTicks(root);
    if (now != last) {
      last = now;
      quiet.restart();
    } else if (quiet.elapsed() >= 1000 && now != first) {
      return true;
    }
  }
  return false;
}

// KDiff3 on `arguments`, offscreen with a home of its own, sampled until it
// has settled.
std::optional<TreeMemorySampler::Peak> kdiff3Peak(benchmark::State& state, const QStringList& arguments) {
  const QString kdiff3 = QStandardPaths::findExecutable(QStringLiteral("kdiff3"));
  if (kdiff3.isEmpty()) {
    state.SkipWithError("KDiff3 is not installed");
    return std::nullopt;
  }
  QTemporaryDir home;
  QProcess process;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("HOME"), home.path());
  environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
  environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  process.setProcessEnvironment(environment);
  process.setProgram(kdiff3);
  process.setArguments(arguments);
  process.start();
  if (!process.waitForStarted()) {
    state.SkipWithError("KDiff3 did not start");
    return std::nullopt;
  }
  const pid_t pid = pid_t(process.processId());
  TreeMemorySampler sampler(pid);
  waitUntilSettled(pid, [&] { return process.state() == QProcess::Running; });
  const TreeMemorySampler::Peak peak = sampler.stop();
  process.kill();
  process.waitForFinished();
  return peak;
}

void CompareWindowMemoryKDiff3(benchmark::State& state) {
  const int lines = int(state.range(0));
  const auto [left, right] = codeFiles(lines);
  TreeMemorySampler::Peak peak;
  for (auto _ : state) {
    const std::optional<TreeMemorySampler::Peak> sampled = kdiff3Peak(state, {left, right});
    if (!sampled) return;
    peak = *sampled;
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

// A three-way merge of generated C++ of the argument's line count with 400
// conflicts, as git's mergetool asks for it: the application is started
// first (its idle tree counts), then `vantry _mergetool` hands it git's
// three versions, and the application's tree is sampled until it has
// settled (the merge window loaded and coloured) in the way KDiff3's is.
// Beside it, `MergetoolMemoryKDiff3` runs KDiff3 on the same files as
// git's mergetool runs it.
constexpr int kMergeConflicts = 400;

const vantry::bench::MergeVersions& mergeVersions(int lines) {
  static std::map<int, vantry::bench::MergeVersions> versions;
  auto found = versions.find(lines);
  if (found == versions.end())
    found = versions.emplace(lines, vantry::bench::conflictingVersions(lines, kMergeConflicts, 2027)).first;
  return found->second;
}

double textMiBOf(const vantry::bench::MergeVersions& versions) {
  return double(versions.base.size() + versions.ours.size() + versions.theirs.size()) / (1024.0 * 1024.0);
}

void MergetoolMemory(benchmark::State& state) {
  const vantry::bench::MergeVersions& versions = mergeVersions(int(state.range(0)));
  TreeMemorySampler::Peak peak;
  for (auto _ : state) {
    state.PauseTiming();
    const vantry::bench::MergetoolSession session(versions, QStringLiteral("big.cpp"), QString());
    if (!session.isReady()) {
      state.SkipWithError("the application did not start");
      return;
    }
    state.ResumeTiming();
    const pid_t application = pid_t(session.applicationPid());
    TreeMemorySampler sampler(application);
    QProcess tool;
    session.startTool(tool);
    tool.waitForStarted();
    const bool settled = waitUntilSettled(application, [&] { return !tool.waitForFinished(0); });
    peak = sampler.stop();
    const QByteArray said = tool.readAllStandardError();
    tool.kill();
    tool.waitForFinished();
    if (!settled) {
      const std::string message =
          "the merge window did not settle while the tool waited: " + said.toStdString();
      state.SkipWithError(message.c_str());
      return;
    }
  }
  setTreeCounters(state, peak, textMiBOf(versions));
}
BENCHMARK(MergetoolMemory)->Arg(100'000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void MergetoolMemoryKDiff3(benchmark::State& state) {
  const int lines = int(state.range(0));
  const vantry::bench::MergeVersions& versions = mergeVersions(lines);
  const auto file = [&](const char* version, const QByteArray& contents) {
    return vantry::bench::fileWithContents(
        QStringLiteral("merge-memory-%1-%2.cpp").arg(QLatin1String(version)).arg(lines), contents);
  };
  const QString base = file("base", versions.base);
  const QString local = file("local", versions.ours);
  const QString remote = file("remote", versions.theirs);
  TreeMemorySampler::Peak peak;
  for (auto _ : state) {
    QTemporaryDir output;
    const QString merged = output.filePath(QStringLiteral("big.cpp"));
    const std::optional<TreeMemorySampler::Peak> sampled = kdiff3Peak(
        state, {QStringLiteral("--auto"), QStringLiteral("--L1"), QStringLiteral("big.cpp (Base)"),
                QStringLiteral("--L2"), QStringLiteral("big.cpp (Local)"), QStringLiteral("--L3"),
                QStringLiteral("big.cpp (Remote)"), QStringLiteral("-o"), merged, base, local, remote});
    if (!sampled) return;
    peak = *sampled;
  }
  setTreeCounters(state, peak, textMiBOf(versions));
}
BENCHMARK(MergetoolMemoryKDiff3)->Arg(100'000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace
