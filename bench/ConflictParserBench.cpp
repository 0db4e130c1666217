#include "GitCore/repository/ConflictMarkers.h"
#include "Keel2Core/merge/MiddleConflictParser.h"

#include <benchmark/benchmark.h>

#include <QString>

// The middle-conflict parser on hostile texts that never close a block, at
// two sizes ten times apart: lines that are all start markers, and start
// and divider lines in pairs without an end marker. The peer is a text of
// the same number of lines made of complete blocks. Each run reports the
// components it found ("components").

namespace {

QString repeated(const char* unit, qsizetype count) {
  const QString piece = QString::fromLatin1(unit);
  QString text;
  text.reserve(piece.size() * count);
  for (qsizetype i = 0; i < count; ++i) text += piece;
  return text;
}

void parse(benchmark::State& state, const QString& text) {
  const vantry::ConflictMarkers markers = vantry::ConflictMarkers::defaultMarkers();
  std::size_t components = 0;
  for (auto _ : state) {
    const auto parsed = vantry::middleComponents(text, markers);
    components = parsed.size();
    benchmark::DoNotOptimize(parsed.data());
  }
  state.counters["components"] = double(components);
  state.SetComplexityN(state.range(0));
}

void BM_ConflictParserAllStartMarkers(benchmark::State& state) {
  parse(state, repeated("<<<<<<<\n", state.range(0)));
}

void BM_ConflictParserStartDividerPairs(benchmark::State& state) {
  parse(state, repeated("<<<<<<<\n=======\n", state.range(0) / 2));
}

void BM_ConflictParserCompleteBlocks(benchmark::State& state) {
  parse(state, repeated("a\n<<<<<<< ours\nL\n=======\nR\n>>>>>>> theirs\n", state.range(0) / 6));
}

}  // namespace

// Argument: lines of text.
BENCHMARK(BM_ConflictParserAllStartMarkers)
    ->Arg(16000)
    ->Arg(160000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();
BENCHMARK(BM_ConflictParserStartDividerPairs)
    ->Arg(32000)
    ->Arg(320000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();
BENCHMARK(BM_ConflictParserCompleteBlocks)
    ->Arg(16000)
    ->Arg(160000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();
