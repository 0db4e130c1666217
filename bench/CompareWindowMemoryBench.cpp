// The memory a comparison window holds once syntax colour has arrived: two
// generated C++ files of the argument's line count (the right one with about
// one line in 50 edited) opened in a comparison window, offscreen at
// 1400x900, until both panes have applied the highlighting service's
// tokens. Counters: `peak_mb`, the peak resident set of this process plus
// that of its service processes (the highlighting service), `app_mb` and
// `services_mb` the two parts, `paint_mb` the peak of this process at the
// first paint of the compared texts, and `text_mb`, the two files' size. One
// iteration per argument: the service holds on to its peak, so a second
// round in the same process would not measure anew.
#include "bench/ApplicationDocumentsForBench.h"
#include "bench/BenchInputs.h"

#include "Keel2Kit/compare/Keel2ViewController.h"
#include "Keel2Kit/panes/MergeToolTextView.h"
#include "Keel2Kit/panes/MergeToolTextViewController.h"
#include "app/comparison/ComparisonDocument.h"
#include "app/comparison/ComparisonWindowController.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>

#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

using vantry::MergePane;

// The two files of `lines` lines, written once.
std::pair<QString, QString> codeFiles(int lines) {
  const QByteArray left = vantry::bench::generatedText(lines, 71);
  const QByteArray right = vantry::bench::editedText(left, 50, 72);
  return {vantry::bench::fileWithContents(QStringLiteral("memory-left-%1.cpp").arg(lines), left),
          vantry::bench::fileWithContents(QStringLiteral("memory-right-%1.cpp").arg(lines), right)};
}

// The processes this one started (its services), by /proc.
std::vector<int> childProcesses() {
  std::vector<int> children;
  const QString self = QString::number(getpid());
  for (const QString& name : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
    bool number = false;
    const int pid = name.toInt(&number);
    if (!number) continue;
    std::ifstream status("/proc/" + name.toStdString() + "/status");
    for (std::string line; std::getline(status, line);) {
      if (line.rfind("PPid:", 0) == 0) {
        if (QString::fromStdString(line.substr(5)).trimmed() == self) children.push_back(pid);
        break;
      }
    }
  }
  return children;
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

void CompareWindowMemory(benchmark::State& state) {
  const int lines = int(state.range(0));
  const auto [left, right] = codeFiles(lines);
  const double textMiB = double(QFileInfo(left).size() + QFileInfo(right).size()) / (1024.0 * 1024.0);
  long appKiB = 0;
  long servicesKiB = 0;
  long firstPaintKiB = 0;
  for (auto _ : state) {
    state.PauseTiming();
    for (const int child : childProcesses()) resetPeakOf(child);
    vantry::bench::resetPeakMemory();
    state.ResumeTiming();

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
    appKiB = vantry::bench::peakMemoryKiB();
    firstPaintKiB = paintKiB;
    servicesKiB = 0;
    for (const int child : childProcesses()) servicesKiB += statusKiB(child, "VmHWM");
    if (controller->changeCount() == 0) state.SkipWithError("nothing was compared");
    const QUrl package = document->fileUrl();
    document->close();
    document.reset();
    if (!package.isEmpty()) QDir(QFileInfo(package.toLocalFile()).absolutePath()).removeRecursively();
    QApplication::processEvents();
    state.ResumeTiming();
  }
  state.counters["peak_mb"] = double(appKiB + servicesKiB) / 1024.0;
  state.counters["app_mb"] = double(appKiB) / 1024.0;
  state.counters["services_mb"] = double(servicesKiB) / 1024.0;
  state.counters["paint_mb"] = double(firstPaintKiB) / 1024.0;
  state.counters["text_mb"] = textMiB;
}
BENCHMARK(CompareWindowMemory)
    ->Arg(100'000)
    ->Arg(1'000'000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

}  // namespace
