// One page of a diff text painted through the diff layout manager, at the
// top, the middle and the end of diffs of 100 and of 1,000,000 lines: a
// page costs the same in either. Offscreen, with a 1000x800 viewport; the
// argument is the line count.
#include "GitCore/diff/Delta.h"
#include "GitCore/git/LibGitHandle.h"
#include "GitCore/git/LibGitScope.h"
#include "GitKit/difftext/DeltaRichTextBuilder.h"
#include "GitKit/diffview/DiffLayoutHost.h"
#include "GitKit/diffview/DiffLayoutManager.h"
#include "platform/ui/text/TextView.h"

#include <benchmark/benchmark.h>

#include <QApplication>

#include <map>

namespace {

using namespace vantry;

class PaintedView : public platform::ui::TextView, public DiffLayoutHost {
 public:
  PaintedView() : m_manager(new DiffLayoutManager(*this, *this)) { setLineFragmentPadding(0); }

  bool isFocusedForDrawing() const override { return true; }
  std::optional<DiffContext> diffContext() const override { return DiffContext::commit; }
  TextBlockDecoratorManager* decoratorManager() const override { return nullptr; }

 protected:
  void drawBackground(QPainter& painter, const DrawContext& context) override {
    m_manager->drawBackground(painter, context.characters, context.rect);
  }

 private:
  DiffLayoutManager* m_manager;
};

// One file of `lines` lines in which every tenth line changed, so that the
// text holds bands, word marks and a hunk every few lines.
const platform::AttributedString& diffText(int lines) {
  static std::map<int, platform::AttributedString> texts;
  if (const auto found = texts.find(lines); found != texts.end()) return found->second;
  QByteArray oldText, newText;
  for (int i = 0; i < lines; ++i) {
    const QByteArray line =
        "value_" + QByteArray::number(i) + " = compute(" + QByteArray::number(i % 97) + ")\n";
    oldText += line;
    newText +=
        i % 10 == 5 ? "value_" + QByteArray::number(i) + " = changed(" + QByteArray::number(i) + ")\n" : line;
  }
  const LibGitScope libgit;
  git_diff_options options = GIT_DIFF_OPTIONS_INIT;
  LibGitHandle<git_patch> patch;
  git_patch_from_buffers(out(patch), oldText.constData(), size_t(oldText.size()), "bench.py",
                         newText.constData(), size_t(newText.size()), "bench.py", &options);
  const Delta delta = Delta::fromPatch(patch.get(), true);
  const auto built = DeltaRichTextBuilder(delta).build([] { return false; });
  return texts[lines] = built->attributedStringStore().attributedString();
}

void DiffTextPaint(benchmark::State& state) {
  PaintedView view;
  view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  view.resize(1000, 800);
  view.show();
  QApplication::processEvents();
  view.resize(view.size() + (QSize(1000, 800) - view.viewport()->size()));
  view.textStorage()->setAttributedString(diffText(int(state.range(0))));
  view.setSelectedRange(platform::TextRange{view.textStorage()->length() / 2, 200});
  view.viewport()->repaint();
  const double places[] = {0, view.documentHeight() / 2, view.documentHeight()};
  int place = 0;
  for (auto _ : state) {
    state.PauseTiming();
    view.setScrollY(places[place++ % 3]);
    view.viewport()->repaint();  // lays the page out, so that only painting is timed
    state.ResumeTiming();
    view.viewport()->repaint();
  }
}

BENCHMARK(DiffTextPaint)->Arg(100)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(30);

}  // namespace
