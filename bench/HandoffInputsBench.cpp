#include "handoff/DiffToolMetaData.h"
#include "handoff/UniversalLink.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QStringList>

#include <benchmark/benchmark.h>

// Hostile input that the hand-off accepts: a diff link with many path
// items (the request limit is 1 MiB) and a difftool session file with many
// entries. Both must stay linear or n log n in the number of items.

namespace {

QString diffLinkText(int paths) {
  QStringList list;
  list.reserve(paths);
  for (int i = 0; i < paths; ++i) list.append(QStringLiteral("src/module/file%1.cpp").arg(i));
  return vantry::diffLink(QStringLiteral("/home/user/repo"), QStringLiteral("main"), std::nullopt, list)
      ->toString(QUrl::FullyEncoded);
}

// `entries` distinct pairs, the whole list `copies` times over.
vantry::DiffToolMetaData sessionWithEntries(int entries, int copies) {
  QJsonArray list;
  for (int i = 0; i < entries * copies; ++i) {
    const QString name = QStringLiteral("/home/user/repo/src/file%1.cpp").arg(i % entries);
    list.append(QJsonObject{{QStringLiteral("local"), QStringLiteral("/dev/null")},
                            {QStringLiteral("remote"), name},
                            {QStringLiteral("merged"), name}});
  }
  const QJsonObject object{{QStringLiteral("repo"), QStringLiteral("/home/user/repo")},
                           {QStringLiteral("pid"), 4242},
                           {QStringLiteral("useMergeBase"), false},
                           {QStringLiteral("unstaged"), false},
                           {QStringLiteral("staged"), false},
                           {QStringLiteral("isMerge"), false},
                           {QStringLiteral("entries"), list}};
  return vantry::DiffToolMetaData::fromJson(object, QStringLiteral("bench"));
}

}  // namespace

// From the link's text as the hand-off receives it to its parts.
static void HandoffDiffLinkComponents(benchmark::State& state) {
  const int paths = int(state.range(0));
  const QString text = diffLinkText(paths);
  state.counters["KB"] = double(text.size()) / 1024;
  for (auto _ : state) {
    const auto components = vantry::diffLinkComponents(QUrl(text, QUrl::StrictMode));
    if (!components || components->paths.size() != paths) state.SkipWithError("wrong parse");
    benchmark::DoNotOptimize(components);
  }
  state.SetComplexityN(paths);
}
BENCHMARK(HandoffDiffLinkComponents)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond)->Complexity();

// The pairs of a session that an earlier read of it did not have: half of
// the entries are new, and every entry appears twice.
static void HandoffDiffToolNewOptions(benchmark::State& state) {
  const int entries = int(state.range(0));
  const vantry::DiffToolMetaData earlier = sessionWithEntries(entries / 2, 1);
  const vantry::DiffToolMetaData current = sessionWithEntries(entries, 2);
  for (auto _ : state) {
    const auto options = current.newOptions(earlier);
    if (int(options.size()) != entries - entries / 2) state.SkipWithError("wrong count");
    benchmark::DoNotOptimize(options);
  }
  state.SetComplexityN(entries);
}
BENCHMARK(HandoffDiffToolNewOptions)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond)->Complexity();
