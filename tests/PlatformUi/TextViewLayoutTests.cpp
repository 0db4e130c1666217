/*
 * Checks the text view's layout through its geometry queries, then its painting through grabbed
 * images. The layout tests set a text on the fixture's view, ask for caret or line rectangles and
 * compare them with the paragraph and height indexes or the scroll position. Several depend on
 * paragraph heights being estimates until a query measures them, so the order of queries within a
 * test is part of what it checks. The painting tests build views of their own, never show them,
 * and compare single pixels of the grabbed viewport with expected colours.
 */
#include "TextViewFixture.h"

#include "platform/ParagraphStyle.h"
#include "platform/ui/text/TextAttributes.h"

#include <QImage>
#include <QPainter>
#include <QScrollBar>

#include <vector>

using platform::AttributedString;
using platform::AttributeKey;
using platform::AttributeValue;
using platform::ParagraphStyle;
using platform::TextBlock;
using platform::TextRange;
using platform::ui::TextView;

namespace {

using TextViewLayout = vantry::test::TextViewTest;

// Every copy ends in a line feed, so the text has an empty paragraph after the last one: lines(50,
// ...) makes 51 paragraphs.
QString lines(int count, const QString& line) {
  QString text;
  for (int i = 0; i < count; ++i) text += line + QLatin1Char('\n');
  return text;
}

TEST_F(TextViewLayout, OnlyLineFeedsStartNewLines) {
  view->setWrapsLines(false);
  // Positions count UTF-16 units: a is 0, the lone carriage return 1, b 2, U+2028 3, c 4, the CR
  // LF pair 5 and 6, d 7, the last line feed 8. So 7 is the first position on row 1, and 9, the
  // text's end, is on the empty row 2. Wrapping is off so that only break characters can add rows.
  setText(QStringLiteral("a\rb\u2028c\r\nd\n"));
  const double lineHeight = view->caretRect(0).height();
  struct Probe {
    qsizetype position;
    int row;
  };
  for (const Probe& probe : std::vector<Probe>{{0, 0}, {2, 0}, {4, 0}, {5, 0}, {7, 1}, {9, 2}}) {
    SCOPED_TRACE(probe.position);
    EXPECT_EQ(view->caretRect(probe.position).top(), probe.row * lineHeight);
  }
  EXPECT_EQ(view->extraLineFragmentRect().top(), 2 * lineHeight);
  // Without a closing line feed there is no empty last line, so the extra fragment must be null.
  setText(QStringLiteral("no final break"));
  EXPECT_TRUE(view->extraLineFragmentRect().isNull());
}

TEST_F(TextViewLayout, WrappingSwitchesLiveAndLineFragmentsFollow) {
  const QString line = QStringLiteral("alpha beta gamma delta epsilon zeta eta theta iota kappa lambda mu ");
  setText(line + line + QStringLiteral("\nshort"));
  std::vector<TextRange> fragments;
  view->enumerateLineFragments(TextRange{0, text().size()}, [&](QRectF, QRectF, TextRange characters, bool&) {
    fragments.push_back(characters);
  });
  // The first paragraph has 134 characters and must wrap at this width. Being an assertion, this
  // also keeps front() and back() from running on an empty vector.
  ASSERT_GT(fragments.size(), 3u);
  EXPECT_EQ(fragments.front().location, 0);
  EXPECT_EQ(fragments.back().end(), text().size());
  // Fragments must tile the text with no gap or overlap, which puts a line feed in the fragment it
  // ends.
  for (size_t i = 1; i < fragments.size(); ++i) EXPECT_EQ(fragments[i].location, fragments[i - 1].end());

  view->setWrapsLines(false);
  fragments.clear();
  view->enumerateLineFragments(TextRange{0, text().size()}, [&](QRectF, QRectF, TextRange characters, bool&) {
    fragments.push_back(characters);
  });
  // One fragment a paragraph is left, and the long one now runs past the viewport, which gives the
  // horizontal bar its range.
  EXPECT_EQ(fragments.size(), 2u);
  EXPECT_GT(view->horizontalScrollBar()->maximum(), 0);
}

TEST_F(TextViewLayout, AWidthChangeKeepsTheFirstVisibleCharacterInSight) {
  setText(lines(3000, QStringLiteral("some words to wrap at a narrow width, again and again and again")));
  view->setScrollY(20000);
  // Taken once, before any resize, so that small shifts cannot add up unseen over the three
  // widths. After each, the line holding this character must still cross the top edge of the view.
  const qsizetype first = view->firstVisibleCharacter();
  for (int width : {250, 600, 330}) {
    SCOPED_TRACE(width);
    view->resize(width, 300);
    QApplication::processEvents();
    const QRectF line = view->lineFragmentRect(first);
    EXPECT_LE(line.top(), view->scrollY());
    EXPECT_GT(line.bottom(), view->scrollY());
  }
}

TEST_F(TextViewLayout, MeasuringParagraphsAboveKeepsTheViewStill) {
  // Estimates assume one line a paragraph; these wrap to several.
  setText(lines(400, QStringLiteral("x")) +
          lines(400, QString(200, QLatin1Char('w')).replace(5, 1, QStringLiteral(" "))));
  // Paragraph 700 is in the wrapping half, with some 300 underestimated ones from 400 on above it.
  // Measuring one of those pushes the text down, so the scroll position has to grow by the same
  // amount for the offset to stay equal.
  view->setScrollY(view->heights().top(700));
  const qsizetype first = view->firstVisibleCharacter();
  const double offset = view->lineFragmentRect(first).top() - view->scrollY();
  view->caretRect(view->paragraphs().start(500));  // lays out a paragraph above
  EXPECT_EQ(view->lineFragmentRect(first).top() - view->scrollY(), offset);
  // Shows that the caret query really measured the paragraph; otherwise the equal offsets would
  // prove nothing.
  EXPECT_TRUE(view->heights().isMeasured(500));
}

TEST_F(TextViewLayout, TheBoundingRectOfALongRangeLaysOutOnlyItsEnds) {
  setText(lines(10000, QStringLiteral("a line of text")));
  // The second field holds the end position here, not a length, which is why the next line
  // subtracts. Paragraphs are 15 characters long, so the ends are 152 and 135004.
  const TextRange range{view->paragraphs().start(10) + 2, view->paragraphs().start(9000) + 4};
  const QRectF bounds = view->boundingRect(TextRange{range.location, range.length - range.location});
  EXPECT_EQ(bounds.top(), view->caretRect(range.location).top());
  EXPECT_EQ(bounds.bottom(), view->caretRect(range.length).bottom());
  // Paragraph 5000 lies midway between the ends, so it stays unmeasured only if the query skips
  // the middle.
  EXPECT_FALSE(view->heights().isMeasured(5000));
  // A range within two paragraphs is measured exactly.
  const QRectF word = view->boundingRect(TextRange{2, 4});
  EXPECT_EQ(word.left(), view->caretRect(2).left());
  EXPECT_EQ(word.right(), view->caretRect(6).left());
}

// The count a caller compares to learn whether its queries laid anything
// out: still while they read what is laid out, moving when a paragraph is
// laid out afresh or measured anew.
TEST_F(TextViewLayout, TheLayoutGenerationMovesOnlyWhenSomethingIsLaidOutAnew) {
  setText(lines(400, QStringLiteral("x")) +
          lines(10, QString(200, QLatin1Char('w')).replace(5, 1, QStringLiteral(" "))));
  // Covers paragraphs 0 to 19. The repeated queries below stay inside them, at 7 and 12, while 300
  // and 405 lie beyond and have not been laid out yet.
  const TextRange first{0, view->paragraphs().start(20)};
  view->rangeRects(first);
  const quint64 laidOut = view->layoutGeneration();
  view->rangeRects(first);
  view->caretRect(view->paragraphs().start(7));
  view->characterIndexAt(QPointF(0, view->heights().top(12)));
  EXPECT_EQ(view->layoutGeneration(), laidOut) << "queries of laid-out paragraphs";

  view->caretRect(view->paragraphs().start(300));
  const quint64 further = view->layoutGeneration();
  EXPECT_GT(further, laidOut) << "a paragraph laid out afresh";
  view->caretRect(view->paragraphs().start(405));
  EXPECT_GT(view->layoutGeneration(), further) << "a wrapping paragraph laid out afresh";
}

TEST_F(TextViewLayout, OverscrollAddsRoomBelowTheLastLine) {
  setText(lines(100, QStringLiteral("line")));
  const int height = view->viewport()->height();
  const int plain = view->verticalScrollBar()->maximum();
  EXPECT_EQ(plain, int(view->documentHeight()) - height);
  view->setOverscrollProportion(0.5);
  // Half of the viewport height is rounded up: a height of 299 adds 150, one of 298 adds 149.
  EXPECT_EQ(view->verticalScrollBar()->maximum(), plain + (height + 1) / 2);
}

TEST_F(TextViewLayout, EditsKeepTheIndexesInStep) {
  setText(lines(50, QStringLiteral("line")));
  view->setScrollY(view->heights().top(30));
  const qsizetype first = view->firstVisibleCharacter();
  // Replaces the first line and its break, 5 characters, with three lines of 14 in all. The count
  // goes from 51 to 53 paragraphs, and a character further down moves by 14 - 5 = 9.
  view->textStorage()->replaceCharacters(TextRange{0, 5}, QStringLiteral("one\ntwo\nthree\n"));
  EXPECT_EQ(view->paragraphs().count(), 53);
  EXPECT_EQ(view->heights().count(), 53);
  // The text moved down by two lines and the view with it.
  EXPECT_EQ(view->firstVisibleCharacter(), first + 9);
}

TEST_F(TextViewLayout, FixedHeightTextBlocksAndIndentsShapeTheirParagraphs) {
  auto block = std::make_shared<TextBlock>();
  block->setHeight(40);
  block->setPadding(2);
  auto blockStyle = std::make_shared<ParagraphStyle>(std::vector<std::shared_ptr<TextBlock>>{block});
  auto indented = std::make_shared<ParagraphStyle>();
  indented->headIndent = 30;
  indented->firstLineHeadIndent = 30;
  AttributedString string(QStringLiteral("block\nindented\nplain"));
  // Both ranges include the line feed that ends their paragraph: "block" and its break are 0 to 5,
  // "indented" and its break 6 to 14. The plain paragraph starts at 15 and serves as the
  // unindented reference.
  string.addAttribute(AttributeKey::paragraphStyle(), AttributeValue(blockStyle), TextRange{0, 6});
  string.addAttribute(AttributeKey::paragraphStyle(), AttributeValue(indented), TextRange{6, 9});
  view->textStorage()->setAttributedString(string);
  // The fixed height of 40 plus a padding of 2 above and below. The next paragraph must start
  // exactly there.
  EXPECT_EQ(view->heights().height(0), 44);  // estimated from the block already
  EXPECT_EQ(view->caretRect(6).top(), 44);
  EXPECT_EQ(view->caretRect(6).left(), view->caretRect(15).left() + 30);
}

// The painter hooks run around the glyphs, in document coordinates.
class HookedView : public TextView {
 public:
  // Hook names in the order they ran, so that a test can check both the order and the number of
  // calls.
  std::vector<std::string> calls;
  TextRange drawnCharacters;

 protected:
  void drawBackground(QPainter& painter, const DrawContext& context) override {
    calls.push_back("background");
    drawnCharacters = context.characters;
    // Filled before the base class draws its background, so the mark survives only if the base
    // class leaves this corner alone.
    painter.fillRect(QRectF(0, 0, 4, 4), Qt::magenta);
    TextView::drawBackground(painter, context);
  }
  void drawForeground(QPainter& painter, const DrawContext&) override {
    calls.push_back("foreground");
    // Placed from the line fragment's right edge, away from the magenta corner, so the two marks
    // cannot cover each other.
    painter.fillRect(QRectF(lineFragmentRect(0).right() - 4, 0, 4, 4), Qt::cyan);
  }
};

TEST(TextViewPainting, HooksTemporaryAttributesAndSelectionAreDrawn) {
  HookedView view;
  view.setFont(QFont(QStringLiteral("DejaVu Sans Mono"), 10));
  view.resize(300, 200);
  view.textStorage()->setAttributedString(AttributedString(lines(100, QStringLiteral("text"))));
  // Lines are 5 characters long, so this colours the second line and the selection below covers
  // the third. The first keeps the plain base colour for comparison.
  view.addTemporaryAttribute(platform::ui::backgroundColorAttribute(),
                             AttributeValue::make(QColor(Qt::green)), TextRange{5, 4});
  view.setSelectedRange(TextRange{10, 4});
  const QImage image = view.viewport()->grab().toImage();
  // The exact match also rules out a hook running twice in one grab.
  EXPECT_EQ((std::vector<std::string>{"background", "foreground"}), view.calls);
  EXPECT_EQ(view.drawnCharacters.location, 0);
  EXPECT_LT(view.drawnCharacters.end(), view.textStorage()->length());  // only what is in sight

  EXPECT_EQ(image.pixelColor(1, 1), QColor(Qt::magenta));
  EXPECT_EQ(image.pixelColor(int(view.lineFragmentRect(0).right()) - 2, 1), QColor(Qt::cyan));
  // Samples the lower left corner of a character cell, below the baseline, where the letters of
  // "text" leave no ink and only the background shows. Caret coordinates serve as pixel
  // coordinates because the view is not scrolled.
  const auto probe = [&](qsizetype position) {
    const QRectF caret = view.caretRect(position);
    return image.pixelColor(int(caret.left()) + 1, int(caret.bottom()) - 1);
  };
  EXPECT_EQ(probe(5), QColor(Qt::green));
  // The view is never shown and so is not active, hence the inactive highlight colour.
  EXPECT_EQ(probe(10), view.palette().color(QPalette::Inactive, QPalette::Highlight));
  EXPECT_EQ(probe(0), view.palette().color(QPalette::Base));
  // The storage holds no trace of the temporary colour.
  EXPECT_FALSE(view.textStorage()->attributedString().attributes(5).contains(
      platform::ui::backgroundColorAttribute()));
}

TEST(TextViewPainting, StorageColoursReachTheGlyphs) {
  TextView view;
  view.setFont(QFont(QStringLiteral("DejaVu Sans Mono"), 20));
  view.resize(300, 100);
  // Full blocks fill their cells, so a pixel in the middle of one has the pure text colour with no
  // blended edge. Only the second is red, which also shows that the attribute stops at its range.
  AttributedString string(QStringLiteral("\u2588\u2588"));
  string.addAttribute(platform::ui::foregroundColorAttribute(), AttributeValue::make(QColor(Qt::red)),
                      TextRange{1, 1});
  view.textStorage()->setAttributedString(string);
  const QImage image = view.viewport()->grab().toImage();
  const double y = view.caretRect(0).center().y();
  // Halfway between two neighbouring carets is the middle of the glyph between them.
  const double mid0 = (view.caretRect(0).left() + view.caretRect(1).left()) / 2;
  const double mid1 = (view.caretRect(1).left() + view.caretRect(2).left()) / 2;
  EXPECT_EQ(image.pixelColor(int(mid0), int(y)), view.palette().color(QPalette::Text));
  EXPECT_EQ(image.pixelColor(int(mid1), int(y)), QColor(Qt::red));
}

}  // namespace
