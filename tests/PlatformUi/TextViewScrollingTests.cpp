#include "TextViewFixture.h"

#include "platform/ui/text/TextFindBar.h"

#include <QLineEdit>
#include <QScrollBar>
#include <QTest>

#include <cmath>
#include <vector>

using platform::TextRange;
using platform::ui::TextView;

namespace {

using TextViewScrolling = vantry::test::TextViewTest;

// Runs of short lines between runs of lines of tabs: a tab counts as one
// character in the estimates but takes up to the next fourth column, so each
// tab line wraps to about twice the lines estimated.
QString unevenText(int runs, qsizetype* farMatch) {
  QString text;
  const QString tabs = QStringLiteral("\tx").repeated(120) + QLatin1Char('\n');
  for (int run = 0; run < runs; ++run) {
    for (int i = 0; i < 60; ++i) text += QStringLiteral("short\n");
    for (int i = 0; i < 40; ++i) text += tabs;
    if (run == runs / 2) {
      *farMatch = text.size();
      text += QStringLiteral("needle\n");
    }
  }
  return text;
}

// The range as drawn: painting lays out what is in sight, which moves
// anything that was placed by estimates.
QRectF drawnRect(TextView& view, TextRange range) {
  view.viewport()->repaint();
  return view.boundingRect(range);
}

void expectInSight(TextView& view, TextRange range) {
  const QRectF rect = drawnRect(view, range);
  EXPECT_GE(rect.top(), view.scrollY());
  EXPECT_LE(rect.bottom(), view.scrollY() + view.viewport()->height());
}

TEST_F(TextViewScrolling, RevealingAFarRangeEndsWithItInSightWhereEstimatesAreFarOff) {
  qsizetype match = 0;
  setText(unevenText(40, &match));
  const qsizetype end = text().size();
  struct Case {
    const char* name;
    double scrollFrom;
    TextRange range;
  };
  const std::vector<Case> cases{
      {"forward to the middle", 0, TextRange{match, 6}},
      {"forward to the end", 0, TextRange{end - 2, 1}},
      {"backward to the middle", 1e9, TextRange{match, 6}},
      {"backward to the start", 1e9, TextRange{1, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    view->setScrollY(c.scrollFrom);
    view->viewport()->repaint();
    view->scrollRangeToVisible(c.range);
    expectInSight(*view, c.range);
  }
  // A range a little way on, past lines laid out by estimate only.
  for (const double pages : {1.5, -1.5}) {
    SCOPED_TRACE(pages);
    view->setScrollY(view->heights().top(view->paragraphs().paragraphAt(match)));
    view->viewport()->repaint();
    const double height = view->viewport()->height();
    const qsizetype position =
        view->paragraphs().start(view->heights().paragraphAt(view->scrollY() + pages * height));
    view->scrollRangeToVisible(TextRange{position, 1});
    expectInSight(*view, TextRange{position, 1});
  }
}

TEST_F(TextViewScrolling, TheFindBarRevealsAFarMatch) {
  qsizetype match = 0;
  setText(unevenText(40, &match));
  view->showFindBar();
  auto* field = view->findBar()->findChild<QLineEdit*>();
  QTest::keyClicks(field, QStringLiteral("needle"));
  QTest::keyClick(field, Qt::Key_Return);
  ASSERT_EQ(view->selectedRange(), (TextRange{match, 6}));
  expectInSight(*view, view->selectedRange());
}

QString shortLines(qsizetype count) {
  QString text;
  text.reserve(count * 5);
  for (qsizetype i = 0; i < count; ++i) text += QStringLiteral("line\n");
  return text;
}

TEST_F(TextViewScrolling, PageKeysMoveTheViewByAPageLessALineAtEverySize) {
  for (const qsizetype count : {qsizetype(100), qsizetype(10'000), qsizetype(1'000'000)}) {
    SCOPED_TRACE(count);
    setText(shortLines(count));
    view->setSelectedRange(TextRange{0, 0});
    view->viewport()->repaint();
    const double line = view->caretRect(0).height();
    const double height = view->viewport()->height();
    const double page = std::floor(height / line) - 1;  // whole lines a page moves by
    std::vector<int> emitted;
    const auto connection = QObject::connect(view->verticalScrollBar(), &QScrollBar::valueChanged,
                                             [&](int value) { emitted.push_back(value); });
    const auto firstLine = [&] { return double(view->firstVisibleCharacter() / 5); };
    // Every press moves, short of the text's end.
    const int presses = std::min<int>(30, int((double(count) - height / line) / page) - 1);
    std::vector<double> tops{firstLine()};
    for (int press = 0; press < presses; ++press) {
      SCOPED_TRACE(press);
      const size_t before = emitted.size();
      QTest::keyClick(view.get(), Qt::Key_PageDown);
      view->viewport()->repaint();
      tops.push_back(firstLine());
      EXPECT_NEAR(tops.back() - tops[tops.size() - 2], page, 1);
      ASSERT_GT(emitted.size(), before);
      EXPECT_EQ(emitted.back(), int(view->scrollY()));
      // The caret keeps its place in the view.
      EXPECT_NEAR(double(view->caretPosition() / 5), tops.back(), 1);
    }
    for (int press = presses - 1; press >= 0; --press) {
      SCOPED_TRACE(press);
      QTest::keyClick(view.get(), Qt::Key_PageUp);
      view->viewport()->repaint();
      EXPECT_NEAR(firstLine(), tops[size_t(press)], 1);
    }
    QObject::disconnect(connection);
  }
}

TEST_F(TextViewScrolling, PagingStopsAtTheEndsOfTheTextWithTheCaretThere) {
  setText(shortLines(100));
  view->setSelectedRange(TextRange{2, 0});
  for (int press = 0; press < 10; ++press) QTest::keyClick(view.get(), Qt::Key_PageDown);
  EXPECT_EQ(view->scrollY(), view->verticalScrollBar()->maximum());
  EXPECT_EQ(view->caretPosition(), 100 * 5);  // the empty line after the last break
  for (int press = 0; press < 10; ++press) QTest::keyClick(view.get(), Qt::Key_PageUp);
  EXPECT_EQ(view->scrollY(), 0);
  EXPECT_EQ(view->caretPosition(), 0);
  // A caret scrolled out of sight moves a page from where it is, and the
  // view goes to it.
  view->setScrollY(view->verticalScrollBar()->maximum());
  QTest::keyClick(view.get(), Qt::Key_PageDown);
  const QRectF caret = view->caretRect(view->caretPosition());
  EXPECT_NEAR(caret.top(), view->viewport()->height(), caret.height());
  EXPECT_GE(caret.top(), view->scrollY());
  EXPECT_LE(caret.bottom(), view->scrollY() + view->viewport()->height());
}

TEST_F(TextViewScrolling, PagingOverUnevenLinesShowsEveryLineAndShiftSelects) {
  qsizetype match = 0;
  setText(unevenText(4, &match));
  view->setSelectedRange(TextRange{0, 0});
  view->viewport()->repaint();
  const double height = view->viewport()->height();
  const double line = view->caretRect(0).height();
  for (int press = 0; press < 20; ++press) {
    SCOPED_TRACE(press);
    const double before = view->scrollY();
    const qsizetype lastInSight = view->characterIndexAt(QPointF(0, before + height - 1));
    QTest::keyClick(view.get(), Qt::Key_PageDown, Qt::ShiftModifier);
    view->viewport()->repaint();
    // What was at the bottom is still in sight: nothing is skipped.
    EXPECT_LE(view->lineFragmentRect(lastInSight).top(), view->scrollY() + line);
    EXPECT_GE(view->lineFragmentRect(lastInSight).top(), view->scrollY());
    EXPECT_EQ(view->selectedRange().location, 0);
  }
  EXPECT_GT(view->selectedRange().length, 0);
}

}  // namespace
