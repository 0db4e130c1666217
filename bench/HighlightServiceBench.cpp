#include "bench/BenchInputs.h"
#include "bench/TreeMemorySampler.h"
#include "tokens/ChromawellProtocol.h"
#include "tokens/VantryHighlightClientProtocol.h"

#include "platform/xpc/Connection.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <benchmark/benchmark.h>

#include <fstream>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace {

// The 20,000-line C++ file both benchmarks highlight.
const QString& cppFile() {
  static const QString path = vantry::bench::fileWithContents(QStringLiteral("HighlightService-20000.cpp"),
                                                              vantry::bench::generatedText(20000, 14));
  return path;
}

// Receives the results of one connection and hands each to the waiting
// iteration.
class Receiver : public vantry::VantryHighlightClientProtocol {
 public:
  // The run count of the next `results` results, summed.
  std::future<qint64> expect(int results = 1) {
    std::lock_guard lock(m_mutex);
    m_promise = std::promise<qint64>();
    m_waiting = results;
    m_runs = 0;
    return m_promise.get_future();
  }
  void handleTokens(const vantry::HighlightTokensWrapper& wrapper) override {
    // Decoding is part of what the application pays for a result.
    const qint64 runs = static_cast<qint64>(wrapper.unwrap().result.tokens.size());
    std::lock_guard lock(m_mutex);
    m_runs += runs;
    if (--m_waiting == 0) m_promise.set_value(m_runs);
  }

 private:
  std::mutex m_mutex;
  std::promise<qint64> m_promise;
  int m_waiting = 0;
  qint64 m_runs = 0;
};

long statusKiB(pid_t pid, const char* field) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  const std::string prefix = std::string(field) + ":";
  for (std::string line; std::getline(status, line);) {
    if (line.rfind(prefix, 0) == 0) return std::atol(line.c_str() + prefix.size());
  }
  return 0;
}

// A connection to the running service, its interpreter and Pygments up.
struct WarmService {
  std::shared_ptr<xpc::Connection> connection;
  std::shared_ptr<Receiver> receiver;
  std::shared_ptr<vantry::ChromawellProtocol> service;
};

std::optional<WarmService> warmService() {
  WarmService warm{xpc::Connection::toService(QStringLiteral("com.quendar.vantry.Chromawell")),
                   std::make_shared<Receiver>(), nullptr};
  warm.connection->setExportedInterface(
      vantry::VantryHighlightClientProtocol::exportedInterface(warm.receiver));
  warm.connection->resume();
  warm.service = vantry::ChromawellProtocol::remoteObjectProxy(warm.connection);
  // The first request starts the interpreter and imports Pygments.
  auto warmUp = warm.receiver->expect();
  warm.service->requestTokens(QStringLiteral("int x;"), QStringLiteral("bench"), QStringLiteral("warm-up"),
                              QStringLiteral("cpp"), std::nullopt);
  if (warmUp.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
    warm.connection->invalidate();
    return std::nullopt;
  }
  return warm;
}

const char kNoService[] = "the service did not answer (is chromawell built beside vantry-bench?)";

}  // namespace

// One request through the running service: the text sent, lexed by
// Pygments in the service, the runs encoded, sent back and decoded.
static void HighlightService(benchmark::State& state) {
  QFile file(cppFile());
  if (!file.open(QIODevice::ReadOnly)) return state.SkipWithError("cannot read the input file");
  const QString text = QString::fromUtf8(file.readAll());

  const std::optional<WarmService> warm = warmService();
  if (!warm) return state.SkipWithError(kNoService);
  const auto& [connection, receiver, service] = *warm;

  qint64 runs = 0;
  int request = 0;
  for (auto _ : state) {
    auto answer = receiver->expect();
    service->requestTokens(text, QStringLiteral("bench"), QString::number(++request), QStringLiteral("cpp"),
                           std::nullopt);
    runs = answer.get();
  }
  connection->invalidate();
  state.counters["runs"] = static_cast<double>(runs);
}
BENCHMARK(HighlightService)->Unit(benchmark::kMillisecond)->UseRealTime();

// Pygments itself on the same file: `pygmentize -l cpp -f raw`, a fresh
// process per iteration with the same Pygments the service embeds.
static void HighlightServicePygmentize(benchmark::State& state) {
  // The system's pygmentize runs the system's Pygments; another one on PATH
  // may be a different version.
  QString pygmentize =
      QStandardPaths::findExecutable(QStringLiteral("pygmentize"), {QStringLiteral("/usr/bin")});
  if (pygmentize.isEmpty()) pygmentize = QStandardPaths::findExecutable(QStringLiteral("pygmentize"));
  if (pygmentize.isEmpty()) return state.SkipWithError("pygmentize not found (install python3-pygments)");
  const QStringList arguments = {QStringLiteral("-l"), QStringLiteral("cpp"), QStringLiteral("-f"),
                                 QStringLiteral("raw"), cppFile()};
  for (auto _ : state) {
    QProcess process;
    process.setStandardOutputFile(QProcess::nullDevice());
    process.start(pygmentize, arguments);
    if (!process.waitForFinished(120000) || process.exitCode() != 0) {
      return state.SkipWithError("pygmentize failed");
    }
  }
}
BENCHMARK(HighlightServicePygmentize)->Unit(benchmark::kMillisecond)->UseRealTime();

// The service's memory for a comparison of two generated C++ files of the
// argument's line count (the right one with about one line in 50 edited):
// both texts requested at once, as the two panes of a comparison window
// do, until both answers have arrived; the time is that of the two
// answers. The service and the workers it forks are sampled all at once
// every few milliseconds. Counters: `tree_pss_mb`, the most they held at one
// moment in proportional sets (pages they share counted once in all);
// `tree_mb`, the same in resident sets (shared pages counted in each);
// `peak_mb`, the service process's own peak resident set; `idle_mb`, its
// resident set before the requests (interpreter and Pygments loaded) and
// `after_mb` once both are answered; `text_mb`, the two files' size;
// `runs`, both answers' runs.
static void HighlightServiceMemory(benchmark::State& state) {
  const int lines = int(state.range(0));
  const QByteArray leftBytes = vantry::bench::generatedText(lines, 71);
  const QByteArray rightBytes = vantry::bench::editedText(leftBytes, 50, 72);
  const QString left = QString::fromUtf8(leftBytes);
  const QString right = QString::fromUtf8(rightBytes);

  const std::optional<WarmService> warm = warmService();
  if (!warm) return state.SkipWithError(kNoService);
  const auto& [connection, receiver, service] = *warm;
  const pid_t pid = connection->processIdentifier();

  long idleKiB = 0;
  long peakKiB = 0;
  long afterKiB = 0;
  vantry::bench::TreeMemorySampler::Peak tree;
  qint64 runs = 0;
  int request = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::ofstream("/proc/" + std::to_string(pid) + "/clear_refs") << "5";  // the peak counts from here
    idleKiB = statusKiB(pid, "VmRSS");
    auto sampler = std::make_unique<vantry::bench::TreeMemorySampler>(pid);
    state.ResumeTiming();
    auto answers = receiver->expect(2);
    service->requestTokens(left, QStringLiteral("left"), QString::number(++request), QStringLiteral("cpp"),
                           std::nullopt);
    service->requestTokens(right, QStringLiteral("right"), QString::number(++request), QStringLiteral("cpp"),
                           std::nullopt);
    runs = answers.get();
    state.PauseTiming();
    tree = sampler->stop();
    peakKiB = statusKiB(pid, "VmHWM");
    afterKiB = statusKiB(pid, "VmRSS");
    state.ResumeTiming();
  }
  connection->invalidate();
  state.counters["tree_pss_mb"] = tree.treePssMiB;
  state.counters["tree_mb"] = tree.treeRssMiB;
  state.counters["peak_mb"] = double(peakKiB) / 1024.0;
  state.counters["idle_mb"] = double(idleKiB) / 1024.0;
  state.counters["after_mb"] = double(afterKiB) / 1024.0;
  state.counters["text_mb"] = double(leftBytes.size() + rightBytes.size()) / (1024.0 * 1024.0);
  state.counters["runs"] = static_cast<double>(runs);
}
BENCHMARK(HighlightServiceMemory)
    ->Arg(10'000)
    ->Arg(100'000)
    ->Arg(1'000'000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

// A line of C++ in each of many files whose names the service has not seen,
// as a diff of many files asks for its hunks, one request after another
// through the running service: each file name's lexer is looked up once.
// Next to Pygments' own look-up and lexing of the same names and line in
// one Python process (its own time, without its start).
namespace {

constexpr int kFileNames = 500;
const char kFileNameLine[] = "int x = 1;\n";

QString fileName(int round, int file) {
  return QStringLiteral("src/module%1/file%1_%2.cpp").arg(round).arg(file);
}

}  // namespace

static void HighlightServiceFileNames(benchmark::State& state) {
  const std::optional<WarmService> warm = warmService();
  if (!warm) return state.SkipWithError(kNoService);
  const auto& [connection, receiver, service] = *warm;
  int round = 0;
  for (auto _ : state) {
    ++round;
    for (int file = 0; file < kFileNames; ++file) {
      auto answer = receiver->expect();
      service->requestTokens(QString::fromLatin1(kFileNameLine), QStringLiteral("bench"),
                             QString::number(file), std::nullopt, fileName(round, file));
      answer.get();
    }
  }
  connection->invalidate();
  state.counters["files"] = kFileNames;
}
BENCHMARK(HighlightServiceFileNames)->Unit(benchmark::kMillisecond)->UseRealTime();

static void HighlightServiceFileNamesPygments(benchmark::State& state) {
  const QString python =
      QStandardPaths::findExecutable(QStringLiteral("python3"), {QStringLiteral("/usr/bin")});
  if (python.isEmpty()) return state.SkipWithError("python3 not found");
  // The system's Python runs the Pygments the service embeds; the names
  // are the service's, a round's.
  const QString script = QStringLiteral(
      "import sys, time\n"
      "from pygments.lexers import get_lexer_for_filename\n"
      "names = sys.argv[1:]\n"
      "start = time.perf_counter()\n"
      "for name in names:\n"
      "    list(get_lexer_for_filename(name).get_tokens_unprocessed('int x = 1;\\n'))\n"
      "print(time.perf_counter() - start)\n");
  int round = 0;
  for (auto _ : state) {
    ++round;
    QStringList arguments = {QStringLiteral("-c"), script};
    for (int file = 0; file < kFileNames; ++file) arguments << fileName(round, file);
    QProcess process;
    process.start(python, arguments);
    bool parsed = false;
    const double seconds = process.waitForFinished(120000) && process.exitCode() == 0
                               ? process.readAllStandardOutput().trimmed().toDouble(&parsed)
                               : 0;
    if (!parsed) return state.SkipWithError("Pygments failed");
    state.SetIterationTime(seconds);
  }
  state.counters["files"] = kFileNames;
}
BENCHMARK(HighlightServiceFileNamesPygments)->Unit(benchmark::kMillisecond)->UseManualTime();
