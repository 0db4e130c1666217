/*
 * Measures building, looking up, replacing, walking and editing an attributed string of about
 * 100,000 lines. The line list and the built text are function-local statics, made on first use
 * and then shared, so each benchmark fetches them before its timing loop. The two editing
 * benchmarks work on a fresh copy per iteration, made while the clock is paused, and go from the
 * end to the start so that positions collected beforehand stay valid. Fixed seeds give every run
 * the same work.
 */
#include "BenchInputs.h"
#include "Utilities/AttributeSequence.h"
#include "platform/AttributedString.h"

#include <benchmark/benchmark.h>

#include <QStringList>

#include <random>
#include <vector>

using platform::AttributedString;
using platform::AttributeKey;
using platform::Attributes;
using platform::AttributeValue;
using platform::TextRange;

namespace {

constexpr int kLines = 100000;

const AttributeKey& lineKey() {
  static const AttributeKey key(QStringLiteral("bench.line"));
  return key;
}

const QStringList& lines() {
  static const QStringList result = [] {
    // The generated text ends in a line feed, so the split leaves an empty last piece. It gets its
    // line feed back like the others, which makes 100,001 entries for 100,000 generated lines.
    QStringList split = QString::fromUtf8(vantry::bench::generatedText(kLines, 7)).split(QLatin1Char('\n'));
    for (QString& line : split) line += QLatin1Char('\n');
    return split;
  }();
  return result;
}

// One run per line, the lines' values alternating between two objects, so
// that no two neighbouring runs merge.
AttributedString buildText() {
  const AttributeValue even = AttributeValue::make(QStringLiteral("even"));
  const AttributeValue odd = AttributeValue::make(QStringLiteral("odd"));
  AttributedString text;
  bool isEven = true;
  for (const QString& line : lines()) {
    text.append(AttributedString(line, Attributes{{lineKey(), isEven ? even : odd}}));
    isEven = !isEven;
  }
  return text;
}

const AttributedString& builtText() {
  static const AttributedString text = buildText();
  return text;
}

}  // namespace

static void AttributedStringBuildRunByRun(benchmark::State& state) {
  // Generates the lines now, so that the first timed iteration does not pay for them.
  lines();
  for (auto _ : state) {
    AttributedString text = buildText();
    benchmark::DoNotOptimize(text.length());
  }
  state.SetItemsProcessed(state.iterations() * lines().size());
}
BENCHMARK(AttributedStringBuildRunByRun)->Unit(benchmark::kMillisecond);

static void AttributedStringLookUpAtRandomPositions(benchmark::State& state) {
  const AttributedString& text = builtText();
  std::mt19937 random(11);
  std::vector<qsizetype> positions(100000);
  // Drawn before the timing starts, so that the loop measures lookups and not the random
  // generator. The remainder keeps each position below the text's length.
  for (qsizetype& position : positions) position = qsizetype(random() % quint32(text.length()));
  for (auto _ : state) {
    for (const qsizetype position : positions) {
      TextRange run;
      benchmark::DoNotOptimize(text.attribute(lineKey(), position, &run).object());
      benchmark::DoNotOptimize(run);
    }
  }
  state.SetItemsProcessed(state.iterations() * qsizetype(positions.size()));
}
BENCHMARK(AttributedStringLookUpAtRandomPositions)->Unit(benchmark::kMillisecond);

// 1,000 ranges found beforehand, spread over the text, replaced from the end
// with texts of another length and value.
static void AttributedStringReplaceFromTheEnd(benchmark::State& state) {
  const AttributedString& built = builtText();
  std::vector<TextRange> ranges;
  const qsizetype step = built.length() / 1000;
  // Half a step in from the start, then one range per step: a text of 2,000,000 characters gives
  // steps of 2,000 and ranges at 1,000, 3,000 and so on up to 1,999,000. Each replacement puts 13
  // characters in place of 7, so the text grows by 6 every time.
  for (qsizetype location = step / 2; ranges.size() < 1000; location += step)
    ranges.push_back(TextRange{location, 7});
  const AttributedString replacement(QStringLiteral("replaced text"),
                                     Attributes{{lineKey(), AttributeValue::make(QStringLiteral("new"))}});
  for (auto _ : state) {
    state.PauseTiming();
    AttributedString text = built;
    state.ResumeTiming();
    for (auto range = ranges.rbegin(); range != ranges.rend(); ++range)
      text.replaceCharacters(*range, replacement);
    benchmark::DoNotOptimize(text.length());
  }
  state.SetItemsProcessed(state.iterations() * qsizetype(ranges.size()));
}
BENCHMARK(AttributedStringReplaceFromTheEnd)->Unit(benchmark::kMillisecond);

// The walk of every longest run that the compare and merge engines make of
// their texts.
static void AttributedStringValuesAndRanges(benchmark::State& state) {
  const AttributedString& text = builtText();
  for (auto _ : state) benchmark::DoNotOptimize(vantry::valuesAndRanges(text, lineKey()).size());
  state.SetItemsProcessed(state.iterations() * lines().size());
}
BENCHMARK(AttributedStringValuesAndRanges)->Unit(benchmark::kMillisecond);

// The line-ending pass of the compare engine: from the last line to the
// first, mark the line's break and delete the character before it.
static void AttributedStringMarkAndDeleteEveryLineFromTheEnd(benchmark::State& state) {
  const AttributedString& built = builtText();
  const AttributeKey mark(QStringLiteral("bench.mark"));
  const AttributeValue value = AttributeValue::make(QStringLiteral("crlf"));
  std::vector<qsizetype> breaks;
  const QString text = built.string();
  // The search ends at -1. Index 0 would end it too, as no character stands before it to delete;
  // generated lines hold at least one word, so the first break lies further in.
  for (qsizetype index = text.indexOf(QLatin1Char('\n')); index > 0;
       index = text.indexOf(QLatin1Char('\n'), index + 1)) {
    breaks.push_back(index);
  }
  for (auto _ : state) {
    state.PauseTiming();
    AttributedString edited = built;
    state.ResumeTiming();
    for (auto at = breaks.rbegin(); at != breaks.rend(); ++at) {
      // Marked before the deletion, which moves the break one place to the left: a break at 9 is
      // marked there, character 8 goes, and the marked break then stands at 8.
      edited.addAttribute(mark, value, TextRange{*at, 1});
      edited.deleteCharacters(TextRange{*at - 1, 1});
    }
    benchmark::DoNotOptimize(edited.length());
  }
  state.SetItemsProcessed(state.iterations() * qsizetype(breaks.size()));
}
BENCHMARK(AttributedStringMarkAndDeleteEveryLineFromTheEnd)->Unit(benchmark::kMillisecond);
