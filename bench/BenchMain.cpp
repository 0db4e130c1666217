#include "bench/BenchInputs.h"
#include "platform/BackgroundWork.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

// Benchmarks run with a QCoreApplication so that code which posts to the
// main queue can be measured too.
int main(int argc, char** argv) {
  vantry::bench::useOwnApplicationCaches();
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  platform::finishBackgroundWork();
  return 0;
}
