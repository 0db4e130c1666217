#include "bench/BenchInputs.h"
#include "tokens/ChromawellProtocol.h"
#include "tokens/VantryHighlightClientProtocol.h"

#include "platform/xpc/Connection.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <benchmark/benchmark.h>

#include <future>
#include <mutex>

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
  std::future<qint64> expect() {
    std::lock_guard lock(m_mutex);
    m_promise = std::promise<qint64>();
    return m_promise.get_future();
  }
  void handleTokens(const vantry::HighlightTokensWrapper& wrapper) override {
    // Decoding is part of what the application pays for a result.
    const qint64 runs = static_cast<qint64>(wrapper.unwrap().result.tokens.size());
    std::lock_guard lock(m_mutex);
    m_promise.set_value(runs);
  }

 private:
  std::mutex m_mutex;
  std::promise<qint64> m_promise;
};

}  // namespace

// One request through the running service: the text sent, lexed by
// Pygments in the service, the runs encoded, sent back and decoded.
static void HighlightService(benchmark::State& state) {
  QFile file(cppFile());
  if (!file.open(QIODevice::ReadOnly)) return state.SkipWithError("cannot read the input file");
  const QString text = QString::fromUtf8(file.readAll());

  auto connection = xpc::Connection::toService(QStringLiteral("com.quendar.vantry.Chromawell"));
  auto receiver = std::make_shared<Receiver>();
  connection->setExportedInterface(vantry::VantryHighlightClientProtocol::exportedInterface(receiver));
  connection->resume();
  const auto service = vantry::ChromawellProtocol::remoteObjectProxy(connection);

  // The first request starts the interpreter and imports Pygments.
  auto warmUp = receiver->expect();
  service->requestTokens(QStringLiteral("int x;"), QStringLiteral("bench"), QStringLiteral("warm-up"),
                         QStringLiteral("cpp"), std::nullopt);
  if (warmUp.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
    connection->invalidate();
    return state.SkipWithError("the service did not answer (is chromawell built beside vantry-bench?)");
  }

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
