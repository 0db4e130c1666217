// A paragraph of a million characters is laid out only where it is asked
// about or seen, and maps positions as a paragraph laid out whole does.
#include "TextViewFixture.h"

#include "platform/ui/text/ParagraphLayout.h"

#include <QFontMetricsF>
#include <QTest>

#include <vector>

using platform::TextRange;
using platform::ui::LayoutSettings;
using platform::ui::ParagraphLayout;

namespace {

QString longLine(qsizetype length) {
  const QStringList words{QStringLiteral("alpha "), QStringLiteral("be "), QStringLiteral("gamma\t"),
                          QStringLiteral("delta "), QStringLiteral("\u00e9t\u00e9 ")};
  QString line;
  for (int i = 0; line.size() < length; ++i) line += words[i % words.size()];
  return line;
}

LayoutSettings settings(bool wraps) {
  return vantry::test::layoutSettingsFor(QFont(QStringLiteral("DejaVu Sans Mono"), 10), 400, wraps);
}

TEST(LongLineLayout, OnlyTheSlicesAskedAboutAreLaidOut) {
  const QString text = longLine(1'000'000) + QLatin1Char('\n');
  for (bool wraps : {true, false}) {
    SCOPED_TRACE(wraps ? "wrapping" : "not wrapping");
    ParagraphLayout layout(text, nullptr, nullptr, settings(wraps));
    EXPECT_EQ(layout.laidOutSliceCount(), 0u);
    EXPECT_GT(layout.height(), 0);

    // Its whole range is covered from the top to the bottom with its two
    // ends laid out.
    const std::vector<QRectF> rects = layout.rangeRects(0, text.size());
    EXPECT_EQ(layout.laidOutSliceCount(), 2u);
    ASSERT_FALSE(rects.empty());
    EXPECT_EQ(rects.front().top(), 0);
    EXPECT_EQ(rects.back().bottom(), layout.height());
    for (size_t i = 1; i < rects.size(); ++i) {
      if (wraps) {
        EXPECT_EQ(rects[i].top(), rects[i - 1].bottom()) << i;
      } else {
        EXPECT_NEAR(rects[i].left(), rects[i - 1].right(), 0.01) << i;
      }
    }

    // Positions all along map to a point and back, with no more slices
    // laid out at a time than the layout keeps.
    for (qsizetype position = 7; position < layout.contentLength(); position += 9973) {
      const ParagraphLayout::Line line = layout.lineAt(position);
      const QPointF point(layout.xOf(position), line.top + line.height / 2);
      ASSERT_EQ(layout.positionAt(point), position) << point.x() << "," << point.y();
    }
    EXPECT_LE(layout.laidOutSliceCount(), ParagraphLayout::kLaidOutSliceCapacity);
  }
}

using LongLineView = vantry::test::TextViewTest;

// The paint hands its hooks the characters in sight, so that what they walk
// (line numbers, marks) is what the window shows: of a wrapped long line
// the slices in sight.
class ReportingView : public platform::ui::TextView {
 public:
  TextRange drawn;

 protected:
  void drawBackground(QPainter& painter, const DrawContext& context) override {
    drawn = context.characters;
    TextView::drawBackground(painter, context);
  }
};

TEST(LongLineViewPainting, HooksGetTheCharactersInSight) {
  ReportingView view;
  view.setFont(QFont(QStringLiteral("DejaVu Sans Mono"), 10));
  view.resize(400, 300);
  view.textStorage()->setAttributedString(platform::AttributedString(
      QStringLiteral("head\n") + longLine(1'000'000) + QStringLiteral("\ntail\n")));
  view.viewport()->grab();
  EXPECT_EQ(view.drawn.location, 0);
  EXPECT_LT(view.drawn.length, 3 * ParagraphLayout::kSliceLength);
  view.setScrollY(view.documentHeight() / 2);
  view.viewport()->grab();
  const qsizetype first = view.firstVisibleCharacter();
  EXPECT_GT(view.drawn.location, 100'000);
  EXPECT_LE(view.drawn.location, first);
  EXPECT_GT(view.drawn.end(), first);
  EXPECT_LT(view.drawn.length, 3 * ParagraphLayout::kSliceLength);
}

// Without wrapping a long line is one row: one line fragment from its start
// to its end, which the line boundary keys reach.
TEST_F(LongLineView, UnwrappedALongLineIsOneLineFragment) {
  view->setWrapsLines(false);
  const QString line = longLine(1'000'000);
  setText(QStringLiteral("head\n") + line + QStringLiteral("\ntail"));
  std::vector<TextRange> fragments;
  view->enumerateLineFragments(TextRange{0, text().size()}, [&](QRectF, QRectF, TextRange characters, bool&) {
    fragments.push_back(characters);
  });
  EXPECT_EQ(fragments, (std::vector<TextRange>{{0, 5}, {5, line.size() + 1}, {line.size() + 6, 4}}));
  view->setSelectedRange(TextRange{500'000, 0});
  QTest::keyClick(view.get(), Qt::Key_End);
  EXPECT_EQ(view->selectedRange().location, 5 + line.size());
  QTest::keyClick(view.get(), Qt::Key_Home);
  EXPECT_EQ(view->selectedRange().location, 5);
}

TEST_F(LongLineView, MeasuringSlicesAboveKeepsTheViewStill) {
  setText(QStringLiteral("head\n") + longLine(1'000'000) + QStringLiteral("\ntail\n"));
  view->setScrollY(view->documentHeight() / 2);
  const qsizetype first = view->firstVisibleCharacter();
  const double offset = view->lineFragmentRect(first).top() - view->scrollY();
  // Lays out slices of the line far above the one in sight.
  for (qsizetype position = 20'000; position < 200'000; position += 30'000) view->caretRect(position);
  EXPECT_EQ(view->lineFragmentRect(first).top() - view->scrollY(), offset);
  EXPECT_EQ(view->firstVisibleCharacter(), first);
}

}  // namespace
