#include "bench/BenchInputs.h"

#include "GitCore/git/FileMerge.h"
#include "GitCore/git/Repository.h"
#include "Keel2Core/compare/TwoWayComparison.h"
#include "Keel2Core/merge/MergeResultBuilder.h"
#include "Keel2Core/merge/MergeToolData.h"

#include <QDir>
#include <QProcess>
#include <QUrl>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <random>

// A documentation file of about 100 kB (wrapped prose paragraphs, headings
// and lists) edited on both sides against a common base: about one line in
// eight has a word or two changed, added or removed on each side, so that
// the sides' edits are many, small and often near each other, with some
// conflicts where both touch the same line. The merge panes and the
// two-way comparison of one side against the other run next to
// `git merge-file -p` and `git diff --no-index` on the same files.

namespace {

const char* const kProse[] = {
    "the",    "a",     "of",       "repository", "branch",  "commit",   "change",   "file",
    "is",     "and",   "to",       "when",       "which",   "merge",    "conflict", "history",
    "shows",  "opens", "window",   "selected",   "you",     "can",      "with",     "from",
    "remote", "local", "settings", "preference", "toolbar", "sidebar",  "list",     "each",
    "line",   "text",  "compare",  "version",    "option",  "default",  "button",   "press",
    "choose", "menu",  "command",  "key",        "`git`",   "**note**", "example",  "status"};

// Lines of about 70 characters in paragraphs of 3 to 8 lines, with a
// heading now and then and some bulleted lists.
QByteArray documentText(qsizetype bytes, std::uint32_t seed) {
  std::mt19937 random(seed);
  const auto word = [&random] { return QByteArray(kProse[random() % std::size(kProse)]); };
  QByteArray text;
  text.reserve(bytes + 200);
  int section = 0;
  while (text.size() < bytes) {
    if (random() % 6 == 0) {
      text += (random() % 2 ? "## " : "### ") + QByteArray::number(++section) + ' ' + word() + ' ' + word() +
              "\n\n";
    }
    const bool list = random() % 4 == 0;
    const int lines = 3 + int(random() % 6);
    for (int line = 0; line < lines; ++line) {
      QByteArray row = list ? "- " : "";
      while (row.size() < 60 + int(random() % 15)) {
        if (!row.isEmpty() && !row.endsWith(' ')) row += ' ';
        row += word();
      }
      text += row + (line + 1 == lines ? ".\n" : "\n");
    }
    text += '\n';
  }
  return text;
}

// A copy of `base` with about one non-empty line in `every` given a word
// replaced, inserted or removed, and now and then a new sentence line.
QByteArray scatteredEdits(const QByteArray& base, int every, std::uint32_t seed) {
  std::mt19937 random(seed);
  QByteArray out;
  out.reserve(base.size() + base.size() / 8);
  for (const QByteArray& line : base.split('\n')) {
    if (line.isEmpty() || random() % std::uint32_t(every) != 0) {
      out += line + '\n';
      continue;
    }
    QList<QByteArray> words = line.split(' ');
    const qsizetype at = qsizetype(random() % std::uint32_t(words.size()));
    switch (random() % 4) {
      case 0:
        words[at] = kProse[random() % std::size(kProse)];
        break;
      case 1:
        words.insert(at, kProse[random() % std::size(kProse)]);
        break;
      case 2:
        if (words.size() > 1) words.remove(at);
        break;
      default:
        words.append("and a new remark");
        break;
    }
    out += words.join(' ') + '\n';
  }
  out.chop(1);
  return out;
}

struct Inputs {
  QByteArray base = documentText(100 * 1000, 31);
  QByteArray ours = scatteredEdits(base, 8, 32);
  QByteArray theirs = scatteredEdits(base, 8, 33);
  QString basePath = vantry::bench::fileWithContents(QStringLiteral("scattered-base.md"), base);
  QString oursPath = vantry::bench::fileWithContents(QStringLiteral("scattered-ours.md"), ours);
  QString theirsPath = vantry::bench::fileWithContents(QStringLiteral("scattered-theirs.md"), theirs);
  // The pre-merged middle as the mergetool gets it.
  QString middle =
      QString::fromUtf8(vantry::FileMerge::mergedData(base, ours, theirs).value_or(QByteArray()));
};

const Inputs& inputs() {
  static const Inputs in;
  return in;
}

// The three merge panes, as the mergetool builds them.
void ScatteredEditsCompare(benchmark::State& state) {
  const Inputs& in = inputs();
  const QString left = QString::fromUtf8(in.ours);
  const QString right = QString::fromUtf8(in.theirs);
  std::int64_t conflicts = 0;
  for (auto _ : state) {
    const std::optional<vantry::MergeToolData> data =
        vantry::buildMergeToolData(left, in.middle, right, vantry::ConflictMarkers::defaultMarkers(),
                                   std::nullopt, vantry::Encoding::utf8());
    if (!data) {
      state.SkipWithError("no merge input");
      return;
    }
    const vantry::MergeToolAttributedStrings panes = vantry::buildMergeToolAttributedStrings(*data);
    conflicts = panes.conflictCount();
    benchmark::DoNotOptimize(panes.middle->length());
  }
  state.counters["conflicts"] = double(conflicts);
  state.counters["bytes"] = double(in.base.size());
}
BENCHMARK(ScatteredEditsCompare)->Unit(benchmark::kMillisecond)->UseRealTime();

void ScatteredEditsGitMergeFile(benchmark::State& state) {
  const Inputs& in = inputs();
  for (auto _ : state) {
    const std::optional<qsizetype> size =
        vantry::bench::gitMergeFile(in.oursPath, in.basePath, in.theirsPath);
    if (!size) {
      state.SkipWithError("git merge-file did not run");
      return;
    }
    benchmark::DoNotOptimize(*size);
  }
}
BENCHMARK(ScatteredEditsGitMergeFile)->Unit(benchmark::kMillisecond)->UseRealTime();

// One side against the other, as the difftool compares them.
void ScatteredEditsTwoWay(benchmark::State& state) {
  const Inputs& in = inputs();
  const auto repository = vantry::bench::emptyRepository(QStringLiteral("scattered-repository"));
  for (auto _ : state) {
    const vantry::DiffToolResult compared =
        vantry::compareFiles(in.oursPath, in.theirsPath, QStringLiteral("document.md"), repository);
    if (!std::get_if<vantry::DiffToolAttributedStrings>(&compared)) {
      state.SkipWithError("no result");
      return;
    }
    benchmark::DoNotOptimize(compared);
  }
}
BENCHMARK(ScatteredEditsTwoWay)->Unit(benchmark::kMillisecond)->UseRealTime();

void ScatteredEditsGitDiff(benchmark::State& state) {
  const Inputs& in = inputs();
  for (auto _ : state) {
    QProcess git;
    git.start(QStringLiteral("git"), {QStringLiteral("diff"), QStringLiteral("--no-index"),
                                      QStringLiteral("--patience"), in.oursPath, in.theirsPath});
    if (!git.waitForFinished(-1) || git.exitStatus() != QProcess::NormalExit) {
      state.SkipWithError("git diff did not run");
      return;
    }
    benchmark::DoNotOptimize(git.readAllStandardOutput().size());
  }
}
BENCHMARK(ScatteredEditsGitDiff)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
