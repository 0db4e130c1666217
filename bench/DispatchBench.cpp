#include "platform/DispatchQueue.h"

#include <benchmark/benchmark.h>

// The cost of one hop onto a serial queue and back, the pattern of every
// piece of work that leaves the main thread.
static void DispatchSyncHop(benchmark::State& state) {
  platform::DispatchQueue queue(QStringLiteral("com.quendar.bench.hop"));
  for (auto _ : state) queue.sync([] {});
}
BENCHMARK(DispatchSyncHop);
