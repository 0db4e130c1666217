// The text view on one side of a comparison: load, paint, scroll, resize,
// type, find, copy and a theme switch, each next to QPlainTextEdit doing the
// same where it can. Offscreen, with a 1000x800 viewport; the arguments are
// the line count and whether lines wrap.
#include "bench/BenchInputs.h"
#include "platform/Allocator.h"
#include "platform/BackgroundWork.h"
#include "platform/ui/text/TextAttributes.h"
#include "platform/ui/text/TextView.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QStyleFactory>
#include <QTextBlock>
#include <QWheelEvent>

#include <fstream>
#include <map>
#include <memory>
#include <string>

using platform::AttributedString;
using platform::Attributes;
using platform::AttributeValue;
using platform::TextRange;
using platform::ui::TextView;

namespace {

// Appended once, after the generated text is cut to length, so a search from the top has to pass
// over the whole text before it matches.
const QString kNeedle = QStringLiteral("zqxjvneedle");

// One side: the generated lines, about one in ten changed (a background
// over the line), each line's first word in a keyword colour, and a word
// that occurs only on the last line.
struct Side {
  AttributedString text;
  // The characters of `text` without attributes, so both editors are given the same content, down
  // to the trailing newline.
  QString plain;
};

// Builds each size once and keeps it for the life of the process. References into a std::map
// survive later insertions, so a side handed out earlier stays valid when another size is made.
// `lines` must be at least 1, since the needle goes onto the last line.
const Side& side(int lines) {
  static std::map<int, Side> sides;
  if (const auto found = sides.find(lines); found != sides.end()) return found->second;
  QStringList split = QString::fromUtf8(vantry::bench::generatedText(lines, 11)).split(QLatin1Char('\n'));
  while (split.size() > lines) split.removeLast();
  split.last() += QLatin1Char(' ') + kNeedle;
  const AttributeValue keyword = AttributeValue::make(QColor(0x9b, 0x23, 0x93));
  const AttributeValue changed = AttributeValue::make(QColor(0xe6, 0xf4, 0xe6));
  AttributedString text;
  for (qsizetype i = 0; i < split.size(); ++i) {
    const QString line = split[i] + QLatin1Char('\n');
    // The length of the first word, at least 1. "int x\n" gives 3, so "int" takes the keyword
    // colour and " x\n" is the rest. A line without a space (indexOf gives -1) or with a leading
    // one (0) falls back to 1, which is in range because every line ends in a newline.
    const qsizetype word = std::max<qsizetype>(1, line.indexOf(QLatin1Char(' ')));
    Attributes head{{platform::ui::foregroundColorAttribute(), keyword}};
    Attributes rest;
    if (i % 10 == 3) {
      head.set(platform::ui::backgroundColorAttribute(), changed);
      rest.set(platform::ui::backgroundColorAttribute(), changed);
    }
    text.append(AttributedString(line.left(word), head));
    text.append(AttributedString(line.mid(word), rest));
  }
  Side& made = sides[lines];
  made.text = std::move(text);
  // Read from `made.text`, because the local `text` has been moved from by now.
  made.plain = made.text.string();
  return made;
}

// This process's current resident memory as Linux reports it. The six characters of "VmRSS:" are
// skipped, then atol passes over the blanks and stops at the unit. Answers 0 when the file cannot
// be read or has no such line.
long residentKiB() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
  }
  return 0;
}

// One font for both editors, so that line heights and wrap points rest on the same metrics.
QFont benchFont() { return QFont(QStringLiteral("DejaVu Sans Mono"), 11); }

// Gives the scroll area a 1000x800 viewport.
void sizeViewport(QAbstractScrollArea& area, bool wraps) {
  // Fixed policies keep the bars from appearing or vanishing once text is loaded, which would
  // change the viewport's size after it was set.
  area.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  area.setHorizontalScrollBarPolicy(wraps ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAlwaysOn);
  area.resize(1000, 800);
  area.show();
  QApplication::processEvents();
  // The first resize sets the outer size, and the events processed after it settle the layout, so
  // the viewport's real size can be read. The difference is then added: a viewport of 984x784
  // inside 1000x800 makes the area 1016x816.
  area.resize(area.size() + (QSize(1000, 800) - area.viewport()->size()));
  QApplication::processEvents();
}

// A view with its text loaded and painted once, so that the first layout and paint fall outside
// the caller's timed loop. The viewport gets its size before the text arrives, so the text is not
// laid out for another width first.
std::unique_ptr<TextView> loadedView(int lines, bool wraps) {
  auto view = std::make_unique<TextView>();
  view->setFont(benchFont());
  view->setWrapsLines(wraps);
  view->setOverscrollProportion(0.5);
  sizeViewport(*view, wraps);
  view->textStorage()->setAttributedString(side(lines).text);
  view->viewport()->repaint();
  return view;
}

// The counterpart of loadedView, with the same order of steps: font, wrapping, size, text, first
// paint.
std::unique_ptr<QPlainTextEdit> loadedEdit(int lines, bool wraps) {
  auto edit = std::make_unique<QPlainTextEdit>();
  edit->setFont(benchFont());
  edit->setLineWrapMode(wraps ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
  sizeViewport(*edit, wraps);
  edit->setPlainText(side(lines).plain);
  edit->viewport()->repaint();
  return edit;
}

// Text is counted at two bytes per UTF-16 unit. For 1,048,576 units that is 2048 KiB, so textMiB
// is 2; growth of 6144 KiB then gives extraMiB 6 and extraPerText 3. `textLength` must not be 0,
// as it ends up as the divisor.
void setCounters(benchmark::State& state, long extraKiB, qsizetype textLength) {
  const double textKiB = double(textLength) * 2 / 1024;
  state.counters["textMiB"] = textKiB / 1024;
  state.counters["extraMiB"] = double(extraKiB) / 1024;
  state.counters["extraPerText"] = double(extraKiB) / textKiB;
}

// ---- Load: storage, paragraph and height index, first paint -------------

void TextViewLoad(benchmark::State& state) {
  const Side& input = side(int(state.range(0)));
  long extra = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto view = std::make_unique<TextView>();
    view->setFont(benchFont());
    view->setWrapsLines(state.range(1) != 0);
    sizeViewport(*view, state.range(1) != 0);
    // Copied while the clock is paused and before `before` is read, so neither the time nor the
    // memory figure includes the making of this copy.
    AttributedString copy = input.text;
    vantry::bench::resetPeakMemory();  // gives freed heap back, so that the growth is this load's
    const long before = residentKiB();
    state.ResumeTiming();
    view->textStorage()->setAttributedString(std::move(copy));
    view->viewport()->repaint();
    state.PauseTiming();
    // Must be read while the view still holds its text. Each iteration overwrites the value, so
    // the counter reports the last load only.
    extra = residentKiB() - before;
    // Destroyed with the clock paused, so freeing the text does not count as loading.
    view.reset();
    state.ResumeTiming();
  }
  setCounters(state, extra, input.plain.size());
}

void TextViewLoadPlainTextEdit(benchmark::State& state) {
  const Side& input = side(int(state.range(0)));
  long extra = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto edit = std::make_unique<QPlainTextEdit>();
    edit->setFont(benchFont());
    edit->setLineWrapMode(state.range(1) ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
    sizeViewport(*edit, state.range(1) != 0);
    vantry::bench::resetPeakMemory();
    const long before = residentKiB();
    state.ResumeTiming();
    edit->setPlainText(input.plain);
    edit->viewport()->repaint();
    state.PauseTiming();
    // The edit keeps its own copy of the text; counted as beyond it.
    extra = residentKiB() - before;
    edit.reset();
    state.ResumeTiming();
  }
  setCounters(state, extra, input.plain.size());
}

// ---- Paint at the top, the middle and the end ----------------------------

void TextViewPaint(benchmark::State& state) {
  auto view = loadedView(int(state.range(0)), state.range(1) != 0);
  // Worked out once, after the load. The loop takes the places in turn, so 30 iterations paint
  // each of them ten times, and the reported time is a mean over all three.
  const double places[] = {0, view->documentHeight() / 2, view->documentHeight()};
  int place = 0;
  for (auto _ : state) {
    state.PauseTiming();
    view->setScrollY(places[place++ % 3]);
    state.ResumeTiming();
    // repaint() paints before it returns, unlike update(), which would leave the work to an event
    // loop that does not run here.
    view->viewport()->repaint();
  }
}

void TextViewPaintPlainTextEdit(benchmark::State& state) {
  auto edit = loadedEdit(int(state.range(0)), state.range(1) != 0);
  QScrollBar* bar = edit->verticalScrollBar();
  // Fractions of the scroll bar's range, in the bar's own units, rather than of a document height.
  const int places[] = {0, bar->maximum() / 2, bar->maximum()};
  int place = 0;
  for (auto _ : state) {
    state.PauseTiming();
    bar->setValue(places[place++ % 3]);
    state.ResumeTiming();
    edit->viewport()->repaint();
  }
}

// ---- One wheel step down from the middle, with repaint -------------------

void wheelDown(QWidget* viewport) {
  // The centre of the 1000x800 viewport.
  const QPointF at(500, 400);
  // An angle delta of -120 is one notch towards the user on an ordinary wheel; the pixel delta is
  // left null. sendEvent delivers at once, so the scroll has been handled when the repaint starts.
  QWheelEvent wheel(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                    Qt::NoScrollPhase, false);
  QApplication::sendEvent(viewport, &wheel);
  viewport->repaint();
}

void TextViewScrollStep(benchmark::State& state) {
  auto view = loadedView(int(state.range(0)), state.range(1) != 0);
  view->setScrollY(view->documentHeight() / 2);
  // The position is not reset, so each step scrolls on from the one before.
  for (auto _ : state) wheelDown(view->viewport());
}

void TextViewScrollStepPlainTextEdit(benchmark::State& state) {
  auto edit = loadedEdit(int(state.range(0)), state.range(1) != 0);
  edit->verticalScrollBar()->setValue(edit->verticalScrollBar()->maximum() / 2);
  for (auto _ : state) wheelDown(edit->viewport());
}

// ---- One Page Down from the middle, with repaint -------------------------

void pageDown(QWidget* view, QWidget* viewport) {
  // Sent to the editor itself, while the repaint goes to its viewport, which is why both are
  // passed in.
  QKeyEvent press(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier);
  QApplication::sendEvent(view, &press);
  viewport->repaint();
}

void TextViewPageDown(benchmark::State& state) {
  auto view = loadedView(int(state.range(0)), state.range(1) != 0);
  // The start of the middle paragraph. The caret is put there as well as the view scrolled to it,
  // so that paging sets out from the middle and not from the top.
  const qsizetype middle = view->paragraphs().start(view->paragraphs().count() / 2);
  view->setSelectedRange(TextRange{middle, 0});
  view->scrollRangeToVisible(TextRange{middle, 0});
  for (auto _ : state) pageDown(view.get(), view->viewport());
}

void TextViewPageDownPlainTextEdit(benchmark::State& state) {
  auto edit = loadedEdit(int(state.range(0)), state.range(1) != 0);
  edit->setTextCursor(QTextCursor(edit->document()->findBlockByNumber(edit->document()->blockCount() / 2)));
  edit->ensureCursorVisible();
  for (auto _ : state) pageDown(edit.get(), edit->viewport());
}

// ---- Width change with wrapping: new estimates, anchor kept, repaint -----

template <class View>
void resizeAlternately(benchmark::State& state, View& view) {
  // The two widths alternate, beginning with the narrow one, because a resize to the current size
  // would change nothing: the viewport goes from 1000 to 963 pixels and back.
  const QSize wide = view.size();
  const QSize narrow = wide - QSize(37, 0);
  bool toNarrow = true;
  for (auto _ : state) {
    view.resize(toNarrow ? narrow : wide);
    view.viewport()->repaint();
    toNarrow = !toNarrow;
  }
}

// Wrapping is always on here, since without it a new width would not move any line break.
void TextViewWrapResize(benchmark::State& state) {
  auto view = loadedView(int(state.range(0)), true);
  view->setScrollY(view->documentHeight() / 2);
  resizeAlternately(state, *view);
}

void TextViewWrapResizePlainTextEdit(benchmark::State& state) {
  auto edit = loadedEdit(int(state.range(0)), true);
  edit->verticalScrollBar()->setValue(edit->verticalScrollBar()->maximum() / 2);
  resizeAlternately(state, *edit);
}

// ---- One typed character in the middle (filter, storage, indexes, undo) --

void TextViewType(benchmark::State& state) {
  auto view = loadedView(int(state.range(0)), state.range(1) != 0);
  // Accepts every edit unchanged, so a filter is in place for the typing without altering what is
  // inserted.
  view->setEditFilter([](TextRange&, QString&) { return true; });
  const qsizetype middle = view->paragraphs().start(view->paragraphs().count() / 2) + 3;
  view->setSelectedRange(TextRange{middle, 0});
  view->scrollRangeToVisible(TextRange{middle, 0});
  for (auto _ : state) {
    view->insertText(QStringLiteral("x"));
    view->viewport()->repaint();
  }
}

void TextViewTypePlainTextEdit(benchmark::State& state) {
  auto edit = loadedEdit(int(state.range(0)), state.range(1) != 0);
  QTextCursor cursor(edit->document()->findBlockByNumber(edit->document()->blockCount() / 2));
  // Three characters into the middle block, the same offset that the other typing benchmark adds
  // to its paragraph start.
  cursor.movePosition(QTextCursor::Right, QTextCursor::MoveAnchor, 3);
  edit->setTextCursor(cursor);
  edit->ensureCursorVisible();
  // The inserted characters stay, so the block being typed into grows over the run.
  for (auto _ : state) {
    edit->insertPlainText(QStringLiteral("x"));
    edit->viewport()->repaint();
  }
}

// ---- Find next from the top to the last line -----------------------------

void TextViewFind(benchmark::State& state) {
  auto view = loadedView(int(state.range(0)), state.range(1) != 0);
  for (auto _ : state) {
    state.PauseTiming();
    // Back to the top while the clock is paused. The previous iteration left the match selected,
    // and a search going on from there would not cross the text again.
    view->setSelectedRange(TextRange{0, 0});
    view->setScrollY(0);
    state.ResumeTiming();
    if (!view->findNext(kNeedle)) state.SkipWithError("no match");
    view->viewport()->repaint();
  }
}

void TextViewFindPlainTextEdit(benchmark::State& state) {
  auto edit = loadedEdit(int(state.range(0)), state.range(1) != 0);
  for (auto _ : state) {
    state.PauseTiming();
    // find() searches onward from the cursor, so it has to return to the start before each timed
    // search.
    edit->moveCursor(QTextCursor::Start);
    state.ResumeTiming();
    if (!edit->find(kNeedle)) state.SkipWithError("no match");
    edit->viewport()->repaint();
  }
}

// ---- Select all and copy -------------------------------------------------

void TextViewCopy(benchmark::State& state) {
  // Only selecting and copying are timed; no repaint is asked for in the loop.
  auto view = loadedView(int(state.range(0)), state.range(1) != 0);
  for (auto _ : state) {
    view->selectAll();
    view->copy();
  }
}

void TextViewCopyPlainTextEdit(benchmark::State& state) {
  auto edit = loadedEdit(int(state.range(0)), state.range(1) != 0);
  for (auto _ : state) {
    edit->selectAll();
    edit->copy();
  }
}

// ---- Theme switch in the middle: new palette, repaint --------------------

QPalette darkPalette() {
  QPalette palette;
  palette.setColor(QPalette::Base, QColor(0x1e, 0x1e, 0x1e));
  palette.setColor(QPalette::Text, QColor(0xdd, 0xdd, 0xdd));
  palette.setColor(QPalette::Window, QColor(0x2b, 0x2b, 0x2b));
  palette.setColor(QPalette::Highlight, QColor(0x26, 0x4f, 0x78));
  return palette;
}

template <class View>
void switchThemes(benchmark::State& state, View& view) {
  // Dark comes first because the editor was loaded under the application's palette. Alternating
  // makes every iteration a real change.
  const QPalette palettes[] = {darkPalette(), QApplication::palette()};
  int next = 0;
  for (auto _ : state) {
    view.setPalette(palettes[next++ % 2]);
    view.viewport()->repaint();
  }
}

void TextViewThemeSwitch(benchmark::State& state) {
  auto view = loadedView(int(state.range(0)), state.range(1) != 0);
  view->setScrollY(view->documentHeight() / 2);
  switchThemes(state, *view);
}

void TextViewThemeSwitchPlainTextEdit(benchmark::State& state) {
  auto edit = loadedEdit(int(state.range(0)), state.range(1) != 0);
  edit->verticalScrollBar()->setValue(edit->verticalScrollBar()->maximum() / 2);
  switchThemes(state, *edit);
}

// Lines and wrapping; the editor's loads of a million lines take seconds,
// so its runs are few.
void both(benchmark::internal::Benchmark* b) {
  // Gives four runs in this order: 100000 lines wrapped and unwrapped, then 1000000 wrapped and
  // unwrapped. The benchmarks read the line count as range(0) and the wrapping as range(1).
  for (int lines : {100000, 1000000}) {
    for (int wraps : {1, 0}) b->Args({lines, wraps});
  }
  b->Unit(benchmark::kMillisecond);
}
// For the resize benchmarks, which do not read the second argument; the 1 shows in the run's name
// that lines wrap.
void wrapping(benchmark::internal::Benchmark* b) {
  for (int lines : {100000, 1000000}) b->Args({lines, 1});
  b->Unit(benchmark::kMillisecond);
}

// The iteration counts are fixed, so each run goes through its function's setup once instead of
// repeating the load while the library searches for a count.
BENCHMARK(TextViewLoad)->Apply(both)->Iterations(5);
BENCHMARK(TextViewLoadPlainTextEdit)->Apply(both)->Iterations(2);
BENCHMARK(TextViewPaint)->Apply(both)->Iterations(30);
BENCHMARK(TextViewPaintPlainTextEdit)->Apply(both)->Iterations(30);
BENCHMARK(TextViewScrollStep)->Apply(both)->Iterations(100);
BENCHMARK(TextViewScrollStepPlainTextEdit)->Apply(both)->Iterations(100);
BENCHMARK(TextViewPageDown)->Apply(both)->Iterations(100);
BENCHMARK(TextViewPageDownPlainTextEdit)->Apply(both)->Iterations(100);
BENCHMARK(TextViewWrapResize)->Apply(wrapping)->Iterations(10);
BENCHMARK(TextViewWrapResizePlainTextEdit)->Apply(wrapping)->Iterations(4);
BENCHMARK(TextViewType)->Apply(both)->Iterations(100);
BENCHMARK(TextViewTypePlainTextEdit)->Apply(both)->Iterations(100);
BENCHMARK(TextViewFind)->Apply(both)->Iterations(10);
BENCHMARK(TextViewFindPlainTextEdit)->Apply(both)->Iterations(4);
BENCHMARK(TextViewCopy)->Apply(both)->Iterations(5);
BENCHMARK(TextViewCopyPlainTextEdit)->Apply(both)->Iterations(3);
BENCHMARK(TextViewThemeSwitch)->Apply(both)->Iterations(30);
BENCHMARK(TextViewThemeSwitchPlainTextEdit)->Apply(both)->Iterations(30);

}  // namespace

// Widgets need a QApplication, so these benchmarks are a program of their
// own rather than part of the one with the core's QCoreApplication.
int main(int argc, char** argv) {
  // As the application does, so that memory is measured as it holds it.
  platform::limitAllocatorArenas();
  vantry::bench::useOwnApplicationCaches();
  // Has to be set before the QApplication is constructed, which is when Qt chooses its platform
  // plugin.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  qputenv("LANG", "C.UTF-8");
  QApplication app(argc, argv);
  // A named style keeps frame and scroll bar sizes from depending on the desktop's own. The
  // application takes ownership of it.
  QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
  benchmark::Initialize(&argc, argv);
  // Initialize has removed the arguments it knows; anything left over is reported and ends the
  // program with 1 before a benchmark runs.
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // Called while `app` still exists, as it is destroyed only when main returns.
  platform::finishBackgroundWork();
  return 0;
}
