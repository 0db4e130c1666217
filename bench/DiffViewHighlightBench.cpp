// The colours of the hunks on the first page of the working-copy diff of
// WorkingCopyDiffOpen: the files whose lines fill the page are shown in a
// new diff view, and the time runs until the real highlighting service's
// tokens for every hunk in the text are applied and the page is painted
// with them (counter text_ms: the text in, still plain). Next to
// `pygmentize -l cpp -f raw` of the same hunk texts in the same run, a
// fresh process each time as from a shell. Offscreen, 1000x800.
#include "bench/BenchInputs.h"
#include "bench/WorkingCopyDiffWindow.h"

#include "GitCore/git/Repository.h"
#include "GitCore/repository/RepositoryController.h"
#include "GitKit/difftext/DiffTextController.h"
#include "GitKit/diffview/DiffTextHighlighter.h"
#include "GitKit/diffview/DiffTextView.h"
#include "GitKit/diffview/HighlightTransport.h"
#include "GitKit/document/LocalChangesDiffManager.h"
#include "GitKit/document/RepositoryDocument.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QProcess>
#include <QStandardPaths>

#include <memory>

namespace {

using namespace vantry;
using Clock = std::chrono::steady_clock;

// The application's transport, keeping each text it sends.
class RecordingTransport : public HighlightTransport {
 public:
  std::unique_ptr<Request> requestTokens(const QString& text, const QString& filename,
                                         HighlightClient::Handler handler) override {
    sent += text;
    return HighlightTransport::service().requestTokens(text, filename, std::move(handler));
  }

  QString sent;
};

// The first page's files of the working-copy diff and the hunk texts a view
// sends for them; made once a run.
struct Page {
  std::vector<Delta> deltas;
  QString repositoryPath;
  QString hunkTexts;
};

const Page& firstPage() {
  static const Page page = [] {
    Page made;
    RecordingTransport transport;
    bench::WorkingCopyDiffWindow window(bench::changedWorkTree(), false, transport);
    const std::int64_t pageLines = window.window().document().maxVisibleLineCount();
    std::int64_t lines = 0;
    for (const Delta& delta : window.firstAnswer()) {
      if (lines >= pageLines) break;
      made.deltas.push_back(delta);
      for (const Hunk& hunk : delta.patch.hunks) lines += std::int64_t(hunk.lines.size());
    }
    made.repositoryPath = window.client().repositoryController()->repository()->url().toLocalFile();
    window.publish(std::make_shared<const LocalChangesDiffResult>(made.deltas, made.repositoryPath));
    if (bench::pumpMainUntil([&] {
          return window.isWhole() && !transport.sent.isEmpty() &&
                 window.controller().highlighter()->outstandingRequestCount() == 0;
        }))
      made.hunkTexts = transport.sent;
    return made;
  }();
  return page;
}

void DiffViewHighlight(benchmark::State& state) {
  const Page& page = firstPage();
  if (page.deltas.empty() || page.hunkTexts.isEmpty()) return state.SkipWithError("no page to highlight");
  double text = 0;
  double coloured = 0;
  std::size_t hunks = 0;
  for (auto _ : state) {
    // A new view, so that nothing of the text or its colours is left over.
    auto window = std::make_unique<bench::WorkingCopyDiffWindow>(bench::changedWorkTree(), false,
                                                                 HighlightTransport::service());
    DiffTextViewController& controller = window->controller();
    std::size_t applied = 0;
    QObject::connect(controller.highlighter(), &DiffTextHighlighter::tokensApplied,
                     [&applied] { ++applied; });
    const Clock::time_point start = Clock::now();
    window->publish(std::make_shared<const LocalChangesDiffResult>(page.deltas, page.repositoryPath));
    if (!bench::pumpMainUntil([&] { return window->isWhole(); }))
      return state.SkipWithError("the page was not shown");
    const Clock::time_point shown = Clock::now();
    if (!bench::pumpMainUntil(
            [&] { return applied > 0 && controller.highlighter()->outstandingRequestCount() == 0; }))
      return state.SkipWithError("the colours did not arrive");
    controller.textView()->viewport()->repaint();
    const Clock::time_point done = Clock::now();
    text += std::chrono::duration<double, std::milli>(shown - start).count();
    coloured += std::chrono::duration<double, std::milli>(done - start).count();
    state.SetIterationTime(std::chrono::duration<double>(done - start).count());
    hunks = applied;
    window.reset();
    QApplication::processEvents();
  }
  state.counters["text_ms"] = text / double(state.iterations());
  state.counters["coloured_ms"] = coloured / double(state.iterations());
  state.counters["files"] = double(page.deltas.size());
  state.counters["hunks"] = double(hunks);
  state.counters["characters"] = double(page.hunkTexts.size());
}
BENCHMARK(DiffViewHighlight)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void DiffViewHighlightPygmentize(benchmark::State& state) {
  const Page& page = firstPage();
  if (page.hunkTexts.isEmpty()) return state.SkipWithError("no page to highlight");
  // The system's pygmentize runs the Pygments the service embeds.
  QString pygmentize =
      QStandardPaths::findExecutable(QStringLiteral("pygmentize"), {QStringLiteral("/usr/bin")});
  if (pygmentize.isEmpty()) return state.SkipWithError("pygmentize not found (install python3-pygments)");
  const QString file =
      bench::fileWithContents(QStringLiteral("DiffViewHighlight-page.cpp"), page.hunkTexts.toUtf8());
  const QStringList arguments = {QStringLiteral("-l"), QStringLiteral("cpp"), QStringLiteral("-f"),
                                 QStringLiteral("raw"), file};
  for (auto _ : state) {
    QProcess process;
    process.setStandardOutputFile(QProcess::nullDevice());
    process.start(pygmentize, arguments);
    if (!process.waitForFinished(120000) || process.exitCode() != 0)
      return state.SkipWithError("pygmentize failed");
  }
  state.counters["characters"] = double(page.hunkTexts.size());
}
BENCHMARK(DiffViewHighlightPygmentize)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
