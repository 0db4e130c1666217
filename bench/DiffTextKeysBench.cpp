// The diff text view's keys in a new file of 1,000,000 lines, one hunk of
// them all, the caret in the middle: a move by line, by hunk (to the hunk's
// end) and by file costs no more than in a short diff, where finding the
// hunk by walking its runs, as the plain range look-up does, costs the
// whole hunk. Offscreen; the argument is the line count.
#include "GitCore/diff/Delta.h"
#include "GitCore/git/LibGitHandle.h"
#include "GitCore/git/LibGitScope.h"
#include "GitKit/difftext/DeltaRichTextBuilder.h"
#include "GitKit/difftext/DiffTextRanges.h"
#include "GitKit/diffview/DiffTextView.h"

#include <benchmark/benchmark.h>

#include <QApplication>

#include <map>

namespace {

using namespace vantry;

const platform::AttributedString& newFileText(int lines) {
  static std::map<int, platform::AttributedString> texts;
  if (const auto found = texts.find(lines); found != texts.end()) return found->second;
  QByteArray newText;
  for (int i = 0; i < lines; ++i) newText += "value_" + QByteArray::number(i) + " = compute()\n";
  const LibGitScope libgit;
  git_diff_options options = GIT_DIFF_OPTIONS_INIT;
  LibGitHandle<git_patch> patch;
  git_patch_from_buffers(out(patch), "", 0, "bench.py", newText.constData(), size_t(newText.size()),
                         "bench.py", &options);
  const Delta delta = Delta::fromPatch(patch.get(), true);
  const auto built = DeltaRichTextBuilder(delta).build([] { return false; });
  return texts[lines] = built->attributedStringStore().attributedString();
}

enum class Move { line, hunk, file };

void DiffTextKeys(benchmark::State& state, Move move) {
  DiffTextView view;
  view.resize(1000, 800);
  view.show();
  QApplication::processEvents();
  view.textStorage()->setAttributedString(newFileText(int(state.range(0))));
  const qsizetype middle = view.textStorage()->length() / 2;
  for (auto _ : state) {
    state.PauseTiming();
    view.setSelectedRange(platform::TextRange{middle, 0});
    state.ResumeTiming();
    switch (move) {
      case Move::line:
        view.moveDown();
        break;
      case Move::hunk:
        view.moveToEndOfParagraph();
        break;
      case Move::file:
        view.moveToEndOfFile();
        break;
    }
  }
}

void HunkRangeByWalkingRuns(benchmark::State& state) {
  const platform::AttributedString& text = newFileText(int(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(diffHunkRange(text, text.length() / 2));
}

BENCHMARK_CAPTURE(DiffTextKeys, line, Move::line)->Arg(100)->Arg(1000000)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(DiffTextKeys, hunk, Move::hunk)->Arg(100)->Arg(1000000)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(DiffTextKeys, file, Move::file)->Arg(100)->Arg(1000000)->Unit(benchmark::kMicrosecond);
BENCHMARK(HunkRangeByWalkingRuns)->Arg(100)->Arg(1000000)->Unit(benchmark::kMicrosecond)->Iterations(5);

}  // namespace
