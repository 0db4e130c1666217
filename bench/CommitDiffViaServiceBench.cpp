#include "GitCore/diff/CommitDiffHandler.h"
#include "GitCore/diff/CommitDiffHelperProtocol.h"
#include "GitCore/diff/CommitDiffWrapper.h"
#include "GitCore/diff/CommitWrapperDiff.h"
#include "GitCore/diff/Diff.h"
#include "GitCore/git/CommitWrapper.h"
#include "GitCore/git/Repository.h"
#include "bench/BenchInputs.h"
#include "platform/Bookmark.h"
#include "platform/xpc/Connection.h"
#include "platform/xpc/Wire.h"

#include <QProcess>
#include <QUrl>
#include <QUuid>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Notes when each answer arrived, and when its deltas were decoded as the
// application decodes them.
class Receiver final : public vantry::CommitDiffHandler {
 public:
  struct Arrival {
    Clock::time_point received;
    Clock::time_point decoded;
  };

  void handleDiff(const vantry::CommitDiffWrapper& commitDeltas) override {
    const Clock::time_point received = Clock::now();
    benchmark::DoNotOptimize(commitDeltas.deltas());
    std::lock_guard lock(m_mutex);
    m_arrivals.push_back({received, Clock::now()});
    m_changed.notify_all();
  }
  // The first `count` answers from now on; fewer when they do not come
  // within a minute.
  std::vector<Arrival> await(std::size_t count) {
    std::unique_lock lock(m_mutex);
    m_changed.wait_for(lock, std::chrono::minutes(1), [&] { return m_arrivals.size() >= count; });
    std::vector<Arrival> arrivals = std::move(m_arrivals);
    m_arrivals.clear();
    return arrivals;
  }

 private:
  std::mutex m_mutex;
  std::condition_variable m_changed;
  std::vector<Arrival> m_arrivals;
};

// The diff of the largest commit through the running commit-diff service:
// the time to the first (cut) answer and to the whole one as they reach the
// application's handler, and to the whole one's deltas decoded there. A new requester each time keeps the
// service's cache out of it.
void CommitDiffViaService(benchmark::State& state) {
  const auto input = vantry::bench::largeCommit();
  const QByteArray bookmark =
      platform::Bookmark::create(input.repository, platform::Bookmark::kCreationMinimalBookmark)
          .value_or(QByteArray());
  auto connection = xpc::Connection::toService(QStringLiteral("com.quendar.Patchloom"));
  auto receiver = std::make_shared<Receiver>();
  connection->setExportedInterface(vantry::CommitDiffHandler::exportedInterface(receiver));
  connection->resume();
  const auto service = vantry::CommitDiffHelperProtocol::remoteObjectProxy(connection);
  // A window's worth of lines.
  constexpr std::int64_t kVisibleLines = 200;
  const auto ask = [&] {
    service->generateDeltas(input.repository, bookmark, input.commit, QUuid::createUuid(), false,
                            QStringLiteral("commit"), kVisibleLines, 3);
  };
  ask();  // starts the service and opens the repository
  if (receiver->await(2).size() < 2) return state.SkipWithError("the service did not answer twice");

  double first = 0;
  double whole = 0;
  double decoded = 0;
  const auto seconds = [](Clock::duration duration) {
    return std::chrono::duration<double>(duration).count();
  };
  for (auto _ : state) {
    // Each request reaches an idle service, as a click on a commit does:
    // releasing the previous answer's lists is not part of the next one.
    state.PauseTiming();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    state.ResumeTiming();
    const Clock::time_point start = Clock::now();
    ask();
    const std::vector<Receiver::Arrival> arrivals = receiver->await(2);
    if (arrivals.size() < 2) return state.SkipWithError("the service did not answer twice");
    first += seconds(arrivals[0].received - start);
    whole += seconds(arrivals[1].received - start);
    decoded += seconds(arrivals[1].decoded - start);
    state.SetIterationTime(seconds(arrivals[1].received - start));
  }
  const double iterations = double(state.iterations());
  state.counters["first_ms"] = 1000 * first / iterations;
  state.counters["whole_ms"] = 1000 * whole / iterations;
  state.counters["decoded_ms"] = 1000 * decoded / iterations;
}
BENCHMARK(CommitDiffViaService)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

namespace {

// The whole answer of the commit above, as the service loads it.
std::vector<vantry::Delta> wholeAnswer() {
  const auto input = vantry::bench::largeCommit();
  const auto repository = vantry::Repository::make(QUrl::fromLocalFile(input.repository), false);
  const auto commit = repository->commit(input.commit);
  const auto diff = commitDiff(commit->wrap(false), false, {}, true);
  return std::get<0>(*diff->fullerDeltas(repository));
}

vantry::CommitDiffWrapper wrapped(const std::vector<vantry::Delta>& deltas) {
  return vantry::CommitDiffWrapper(QStringLiteral("sha"), QUuid::createUuid(), false,
                                   QStringLiteral("commit"), deltas, 0, vantry::DiffResolverStatus::full);
}

// The steps of the whole answer on its way, one at a time in this process:
// the service encodes it, the application checks the frame it receives
// and then decodes the deltas.
void CommitDiffEncodeWhole(benchmark::State& state) {
  const std::vector<vantry::Delta> deltas = wholeAnswer();
  for (auto _ : state) benchmark::DoNotOptimize(wrapped(deltas));
  state.counters["frame_bytes"] = double(xpc::Wire::encodeFrame(wrapped(deltas).encode()).size());
}
BENCHMARK(CommitDiffEncodeWhole)->Unit(benchmark::kMillisecond);

void CommitDiffCheckWhole(benchmark::State& state) {
  const QByteArray frame = xpc::Wire::encodeFrame(wrapped(wholeAnswer()).encode());
  const QByteArray payload = frame.mid(xpc::Wire::kHeaderLength);
  for (auto _ : state)
    benchmark::DoNotOptimize(vantry::CommitDiffWrapper::decode(xpc::Wire::decodePayload(payload)));
}
BENCHMARK(CommitDiffCheckWhole)->Unit(benchmark::kMillisecond);

void CommitDiffDecodeWhole(benchmark::State& state) {
  const QByteArray frame = xpc::Wire::encodeFrame(wrapped(wholeAnswer()).encode());
  const auto received =
      vantry::CommitDiffWrapper::decode(xpc::Wire::decodePayload(frame.mid(xpc::Wire::kHeaderLength)));
  for (auto _ : state) benchmark::DoNotOptimize(received->deltas());
}
BENCHMARK(CommitDiffDecodeWhole)->Unit(benchmark::kMillisecond);

}  // namespace

namespace {

// Whether each answer that arrived was the whole diff.
class StatusReceiver final : public vantry::CommitDiffHandler {
 public:
  void handleDiff(const vantry::CommitDiffWrapper& commitDeltas) override {
    std::lock_guard lock(m_mutex);
    m_whole.push_back(commitDeltas.status() == vantry::DiffResolverStatus::full);
    m_changed.notify_all();
  }
  // Waits for an answer that is the whole diff, for a minute at most.
  bool awaitWhole() {
    std::unique_lock lock(m_mutex);
    const bool arrived = m_changed.wait_for(lock, std::chrono::minutes(1), [&] {
      return std::find(m_whole.begin(), m_whole.end(), true) != m_whole.end();
    });
    m_whole.clear();
    return arrived;
  }

 private:
  std::mutex m_mutex;
  std::condition_variable m_changed;
  std::vector<bool> m_whole;
};

long residentKiB(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
  return 0;
}

// A commit view browsing history: 300 commits of the repository, newest
// first and merges left out, selected one after another by one requester,
// each once its whole answer has come, as a user going down the list does.
// Counters: the service's resident set after the first commit and after
// each hundred (`rss_0_mb` ... `rss_300_mb`): what it keeps should settle,
// whatever the count of commits seen. On git.git
// (VANTRY_BENCH_REPO=~/src/git) as on the generated history.
void CommitDiffBrowseMemory(benchmark::State& state) {
  const QString repository = vantry::bench::repository();
  QProcess git;
  git.setWorkingDirectory(repository);
  git.start(QStringLiteral("git"), {QStringLiteral("rev-list"), QStringLiteral("--no-merges"),
                                    QStringLiteral("-n"), QStringLiteral("301"), QStringLiteral("HEAD")});
  git.waitForFinished(-1);
  const QStringList commits =
      QString::fromLatin1(git.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  if (commits.size() < 301) return state.SkipWithError("the repository has fewer than 301 commits");
  const QByteArray bookmark =
      platform::Bookmark::create(repository, platform::Bookmark::kCreationMinimalBookmark)
          .value_or(QByteArray());
  for (auto _ : state) {
    auto connection = xpc::Connection::toService(QStringLiteral("com.quendar.Patchloom"));
    auto receiver = std::make_shared<StatusReceiver>();
    connection->setExportedInterface(vantry::CommitDiffHandler::exportedInterface(receiver));
    connection->resume();
    const auto service = vantry::CommitDiffHelperProtocol::remoteObjectProxy(connection);
    const QUuid requester = QUuid::createUuid();
    for (int index = 0; index < commits.size(); ++index) {
      service->generateDeltas(repository, bookmark, commits[index], requester, false,
                              QStringLiteral("commit"), 200, 3);
      if (!receiver->awaitWhole()) return state.SkipWithError("the service did not answer");
      if (index % 100 == 0) {
        state.counters["rss_" + std::to_string(index) + "_mb"] =
            double(residentKiB(connection->processIdentifier())) / 1024.0;
      }
    }
    connection->invalidate();
  }
}
BENCHMARK(CommitDiffBrowseMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
