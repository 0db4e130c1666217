/*
 * Checks how the diff view's background is painted by grabbing the widget and reading pixels.
 * PaintedView hands its background drawing to the layout manager and also acts as the host that
 * the manager asks for focus, context and decorators, so a test steers the painting by setting the
 * view's fields. The parameterised tests build a real diff text, locate lines through their
 * attributes and compare colours with the paint style, in light and in dark. The last two tests
 * need no pixels: they cover the gutter's size class and the order in which decorators are
 * invalidated.
 */
#include "GitCore/diff/Line.h"
#include "GitKit/difftext/DiffTextAttributes.h"
#include "GitKit/difftext/InterHunkTableBlock.h"
#include "GitKit/difftext/TextBlockDecoratable.h"
#include "GitKit/diffview/DiffLayoutHost.h"
#include "GitKit/diffview/DiffLayoutManager.h"
#include "UtilityKit/ContrastFloor.h"
#include "platform/ParagraphStyle.h"
#include "platform/ui/text/TextView.h"
#include "tests/GitKit/DiffTextFixture.h"
#include "themes/FontManager.h"
#include "themes/MetaTheme.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>

using namespace vantry;
using namespace vantry::test;
using platform::TextRange;

namespace {

// A plain text view that paints through the layout manager, as the diff
// text view does, and answers for the view what the test sets.
class PaintedView : public platform::ui::TextView, public DiffLayoutHost {
 public:
  // The view passes itself twice, once as the text view to lay out and once as the host to
  // question.
  PaintedView() : manager(new DiffLayoutManager(*this, *this)) {
    setLineFragmentPadding(0);
    setEditable(false);
  }

  bool isFocusedForDrawing() const override { return focused; }
  std::optional<DiffContext> diffContext() const override { return shownContext; }
  TextBlockDecoratorManager* decoratorManager() const override { return decorators; }

  bool focused = false;
  // An empty value stands for a view that does not know its context.
  std::optional<DiffContext> shownContext = DiffContext::commit;
  TextBlockDecoratorManager* decorators = nullptr;
  // Initialised after the fields above, so the host's answers already have their values when the
  // manager's constructor receives the view.
  DiffLayoutManager* manager;

 protected:
  void drawBackground(QPainter& painter, const DrawContext& context) override {
    // Called from within the view's own painting, with the characters and the area that need
    // drawing.
    manager->drawBackground(painter, context.characters, context.rect);
  }
};

// Context, a removed and an added line with changed words, a single added
// line, then a second hunk past a gap.
QByteArray filler() {
  QByteArray text;
  // Twelve unchanged lines keep the last change far enough from the earlier ones to fall into a
  // hunk of its own.
  for (int i = 0; i < 12; ++i) text += "filler " + QByteArray::number(i) + "\n";
  return text;
}
const QByteArray kOld = "alpha\nbeta\ngamma one\ndelta\nepsilon\n" + filler() + "omega\n";
const QByteArray kNew = "alpha\nbeta\ngamma two\ndelta\nepsilon\nzeta\n" + filler() + "OMEGA\n";

// Drops the alpha without blending. Colours that are to be mixed with their ground go through
// paintedOver or composed first.
QColor opaque(const QColor& colour) {
  const QColor rgb = colour.toRgb();
  return QColor(rgb.red(), rgb.green(), rgb.blue());
}

// The tolerance applies to each channel and is inclusive: 100 and 103 match, 100 and 104 do not.
// It absorbs rounding in the blending.
bool near(const QColor& a, const QColor& b, int tolerance = 3) {
  return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
         std::abs(a.blue() - b.blue()) <= tolerance;
}

// What the painter's composition modes leave over an opaque `below`.
QColor composed(QPainter::CompositionMode mode, const QColor& source, const QColor& below) {
  const double sa = source.alphaF();
  // Works on one channel from 0 to 1, with the source premultiplied by its alpha. Multiply with s
  // 0.5, alpha 0.5 and d 0.8 gives 0.25 * 0.8 + 0.8 * 0.5 = 0.6.
  const auto channel = [&](double s, double d) {
    const double sca = s * sa;
    switch (mode) {
      case QPainter::CompositionMode_Multiply:
        return sca * d + d * (1 - sa);
      case QPainter::CompositionMode_Plus:
        // Adding can pass full brightness, so the sum is capped at 1.
        return std::min(1.0, sca + d);
      case QPainter::CompositionMode_Overlay:
        // Overlay darkens or lightens by the ground: with s 1 and alpha 0.5, a ground of 0.2
        // becomes 0.3 and one of 0.8 becomes 0.9.
        return 2 * d < 1 ? 2 * sca * d + d * (1 - sa) : sa - 2 * (1 - d) * (sa - sca) + d * (1 - sa);
      default:
        return sca + d * (1 - sa);
    }
  };
  const QColor s = source.toRgb();
  const QColor d = below.toRgb();
  return QColor::fromRgbF(float(channel(s.redF(), d.redF())), float(channel(s.greenF(), d.greenF())),
                          float(channel(s.blueF(), d.blueF())));
}

// The parameter selects the dark appearance.
class DiffLayoutManagerTest : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    dark = GetParam();
    style = diffPaintStyle(dark, themeFor(MetaTheme::default_, dark));
    // The manager's style and the palette's base colour are set together, because the page is the
    // ground on which the expected colours are computed.
    view.manager->setStyle(style);
    QPalette palette = view.palette();
    palette.setColor(QPalette::Base, style.textBackground);
    view.setPalette(palette);
    view.textStorage()->setAttributedString(textOf(built(bufferDelta(kOld, kNew, QStringLiteral("f.txt")))));
    view.resize(640, 800);
    view.show();
    // Lets the show and resize events run before a test measures anything.
    QApplication::processEvents();
  }

  const platform::AttributedString& text() const { return view.textStorage()->attributedString(); }
  // The characters of the diff line showing `content`.
  TextRange lineOf(const QString& content) const {
    // Steps from one attribute run to the next, so a line is examined once and not once per
    // character. The first line with this content wins.
    for (qsizetype at = 0; at < text().length();) {
      TextRange run;
      const auto line =
          text().attribute(diffLineAttribute(), at, &run, TextRange{0, text().length()}).as<Line>();
      if (line && line->content == content) return run;
      at = run.end();
    }
    // A missing line marks the test as failed but does not stop it; the caller goes on with an
    // empty range at the start.
    ADD_FAILURE() << "no line " << content.toStdString();
    return {};
  }
  QImage grab() {
    // Fields such as the focus flag are plain variables and cause no repaint, so one is requested
    // and processed before the picture is taken.
    view.viewport()->update();
    QApplication::processEvents();
    return view.viewport()->grab().toImage();
  }
  QColor pixel(const QImage& image, QPointF document) const {
    // Takes document coordinates and subtracts the scroll offset, since the image covers the
    // viewport.
    return image.pixelColor((document - view.contentOffset()).toPoint());
  }
  // Whether a pixel of the document rect `rect` is near `colour`.
  bool holds(const QImage& image, const QRectF& rect, const QColor& colour, int tolerance = 3) const {
    // Grows the rectangle outwards to whole pixels. The right and bottom of a QRect are inside it,
    // hence the inclusive loops.
    const QRect at = rect.translated(-view.contentOffset()).toAlignedRect();
    for (int y = at.top(); y <= at.bottom(); ++y) {
      for (int x = at.left(); x <= at.right(); ++x) {
        if (near(image.pixelColor(x, y), colour, tolerance)) return true;
      }
    }
    return false;
  }
  // The pixel of the rect that stands out most from `below`: a glyph's
  // darkest (lightest in dark) point, or `below` itself where none is.
  QColor ink(const QImage& image, const QRectF& rect, const QColor& below) const {
    const QRect at = rect.translated(-view.contentOffset()).toAlignedRect();
    QColor best = below;
    int bestDistance = 0;
    for (int y = at.top(); y <= at.bottom(); ++y) {
      for (int x = at.left(); x <= at.right(); ++x) {
        const QColor c = image.pixelColor(x, y);
        const int d = distance(c, below);
        if (d > bestDistance) {
          bestDistance = d;
          best = c;
        }
      }
    }
    return best;
  }
  static int distance(const QColor& a, const QColor& b) {
    // A sum over three channels, from 0 to 765, so its thresholds are not comparable with the
    // per-channel tolerance of near.
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
  }
  // Four pixels in from the right, beyond the end of these short lines, so a sample there meets
  // background and no glyph.
  double rightEdge() const { return view.viewport()->width() - 4; }

  bool dark = false;
  DiffPaintStyle style;
  PaintedView view;
};

}  // namespace

TEST_P(DiffLayoutManagerTest, BandsEdgesBarsAndWordMarks) {
  const QImage image = grab();
  const QColor page = opaque(style.textBackground);

  struct Band {
    const char* name;
    QString line;
    // Refers into the fixture's style, which outlives the bands.
    const DiffBandShades& shades;
  };
  const std::vector<Band> bands = {{"removed", QStringLiteral("gamma one"), style.removed},
                                   {"added", QStringLiteral("zeta"), style.added}};
  for (const Band& band : bands) {
    SCOPED_TRACE(band.name);
    const QRectF lines = view.boundingRect(lineOf(band.line));
    // The row's middle is clear of the edge lines, so this reads the plain fill.
    EXPECT_TRUE(near(pixel(image, QPointF(rightEdge(), lines.center().y())), opaque(band.shades.faintFill)));
    // An edge line on the band's top row, a bar at its left.
    EXPECT_TRUE(
        near(pixel(image, QPointF(rightEdge(), std::round(lines.top() - 0.5))), opaque(band.shades.fill)));
    EXPECT_TRUE(near(pixel(image, QPointF(9, lines.center().y())), opaque(band.shades.selectedFill)));
  }
  // Context has no band.
  EXPECT_TRUE(near(
      pixel(image, QPointF(rightEdge(), view.boundingRect(lineOf(QStringLiteral("delta"))).center().y())),
      page));

  // The changed word, "two" against "one", shows its mark over the band.
  const TextRange added = lineOf(QStringLiteral("gamma two"));
  // "gamma " is six characters long, so the word starts at offset 6 and covers three.
  const TextRange word{added.location + 6, 3};
  ASSERT_TRUE(text().attribute(miniDiffHighlightAttribute(), word.location).as<LineOrigin>());
  // The strong shade is blended over the band's fill, as the mark lies on top of the band.
  const QColor mark = opaque(paintedOver(opaque(style.added.strong), DiffPaintStyle::kWordMarkOpacity,
                                         opaque(style.added.faintFill)));
  // Glyphs cover part of the word, so one matching pixel is enough. Two pixels are cut off above
  // and below to keep the band's edge lines out of the search.
  EXPECT_TRUE(holds(image, view.boundingRect(word).adjusted(0, 2, 0, -2), mark));
  // The unchanged "gamma" on the same line must not carry the mark, which shows that the mark
  // covers the word and not the row.
  EXPECT_FALSE(holds(image, view.boundingRect(TextRange{added.location, 5}).adjusted(0, 2, 0, -2), mark));

  // The rule between the two hunks is the gap block's own drawing.
  qsizetype gap = -1;
  // Looks for the first character whose paragraph has the gap block as its outermost text block,
  // and stops there.
  for (qsizetype at = 0; at < text().length() && gap < 0; ++at) {
    const auto paragraph =
        text().attribute(platform::AttributeKey::paragraphStyle(), at).as<platform::ParagraphStyle>();
    if (paragraph && !paragraph->textBlocks.empty() &&
        dynamic_cast<const InterHunkTableBlock*>(paragraph->textBlocks.front().get()))
      gap = at;
  }
  ASSERT_GE(gap, 0);
  const QRectF fragment = view.lineFragmentRect(gap);
  // The expected place and colours come from the block's own function, given the row's position
  // and the full width of the text container.
  const InterHunkTableBlock::Rule rule = InterHunkTableBlock::rule(
      QRectF(fragment.left(), fragment.top(), view.textContainerWidth(), fragment.height()), !dark);
  const QColor edge = rule.stops.front().second;
  // Sampled five pixels in from the rule's left end, with the first stop blended over the page by
  // its own alpha.
  EXPECT_TRUE(near(pixel(image, rule.rect.topLeft() + QPointF(5, 0)),
                   opaque(paintedOver(opaque(edge), edge.alphaF(), page))));
}

TEST_P(DiffLayoutManagerTest, SelectionAndCurrentLine) {
  const QColor page = opaque(style.textBackground);
  // In light the tint multiplies and so darkens the page; in dark it adds light. The current line
  // differs from the selection in dark, where it uses overlay.
  const auto selectionMode = dark ? QPainter::CompositionMode_Plus : QPainter::CompositionMode_Multiply;
  const auto currentMode = dark ? QPainter::CompositionMode_Overlay : QPainter::CompositionMode_Multiply;

  // A whole selected line is tinted from the gutter's edge to the right;
  // the gutter keeps the page colour.
  const TextRange selected = lineOf(QStringLiteral("delta"));
  const double y = view.boundingRect(selected).center().y();
  view.setSelectedRange(selected);
  struct Focus {
    const char* name;
    bool focused;
    QColor colour;
  };
  // The selection stays the same in both rounds; the host's answer about focus alone switches the
  // colour.
  for (const Focus& focus :
       {Focus{"focused", true, style.selection}, Focus{"unfocused", false, style.unemphasizedSelection}}) {
    SCOPED_TRACE(focus.name);
    view.focused = focus.focused;
    const QImage image = grab();
    EXPECT_TRUE(
        near(pixel(image, QPointF(rightEdge(), y)), opaque(composed(selectionMode, focus.colour, page))));
    // The first column past the gutter is already tinted, while the sample at 2 lies within the
    // gutter.
    EXPECT_TRUE(near(pixel(image, QPointF(view.manager->gutterWidth() + 1, y)),
                     opaque(composed(selectionMode, focus.colour, page))));
    EXPECT_TRUE(near(pixel(image, QPointF(2, y)), page));
  }

  // A caret marks its whole row, gutter included, while the view has focus.
  const TextRange caretLine = lineOf(QStringLiteral("beta"));
  const double caretY = view.boundingRect(caretLine).center().y();
  // An empty selection one character into the line: the whole row must be marked, wherever the
  // caret stands in it.
  view.setSelectedRange(TextRange{caretLine.location + 1, 0});
  view.focused = true;
  QImage image = grab();
  const QColor current = opaque(composed(currentMode, style.unemphasizedSelection, page));
  EXPECT_TRUE(near(pixel(image, QPointF(2, caretY)), current));
  EXPECT_TRUE(near(pixel(image, QPointF(rightEdge(), caretY)), current));
  // The formerly selected row must be back to the page colour.
  EXPECT_TRUE(near(pixel(image, QPointF(rightEdge(), y)), page));
  view.focused = false;
  image = grab();
  // Without focus the caret's row is not marked at all.
  EXPECT_TRUE(near(pixel(image, QPointF(2, caretY)), page));
}

TEST_P(DiffLayoutManagerTest, GutterNumbers) {
  const double cell = view.manager->lineNumberRenderer().digitAdvance();
  ASSERT_GT(cell, 0);
  // The box of a one-digit number and the empty cell between it and the text.
  const auto boxes = [&](const QString& content) {
    QRectF used;
    const QRectF fragment = view.lineFragmentRect(lineOf(content).location, &used);
    // Clear of a band's edge lines at the row's top and bottom.
    const QRectF row = fragment.adjusted(0, 2, 0, -2);
    // With the text starting at 60 and a cell of 10, the number box spans 40 to 50 and the gap box
    // 51 to 59. The gap is a pixel narrower on both sides, so that smoothed edges of its
    // neighbours do not count as ink.
    return std::pair{QRectF(used.left() - 2 * cell, row.top(), cell, row.height()),
                     QRectF(used.left() - cell + 1, row.top(), cell - 2, row.height())};
  };
  // Selected before the grab, so a single image holds both a selected and an unselected changed
  // line to compare.
  view.setSelectedRange(lineOf(QStringLiteral("gamma two")));
  const QImage image = grab();
  const QColor page = opaque(style.textBackground);
  struct Case {
    const char* name;
    QString line;
    QColor below;
  };
  // "epsilon" is new line 5; a removed line shows a minus sign.
  for (const Case& c : {Case{"context", QStringLiteral("epsilon"), page},
                        Case{"removed", QStringLiteral("gamma one"), opaque(style.removed.faintFill)}}) {
    SCOPED_TRACE(c.name);
    const auto [number, gap] = boxes(c.line);
    // A clear difference from the ground shows that something is drawn in the number cell, without
    // tying the test to a glyph's shape.
    EXPECT_GT(distance(ink(image, number, c.below), c.below), 40);
    // With nothing drawn, ink returns the ground colour itself.
    EXPECT_TRUE(near(ink(image, gap, c.below), c.below));
  }
  // The selected changed line's number is in the text colour, another
  // changed line's in the fainter secondary one.
  const QColor band = opaque(style.added.faintFill);
  // The band colour is the ground for both lines, because the selection's tint does not reach into
  // the gutter.
  const QColor selectedInk = ink(image, boxes(QStringLiteral("gamma two")).first, band);
  const QColor otherInk = ink(image, boxes(QStringLiteral("zeta")).first, band);
  // The margin of 30 keeps small differences between the digits' shapes from deciding the result.
  EXPECT_GT(distance(selectedInk, band), distance(otherInk, band) + 30);
}

// Bool() supplies false and true, which the function below turns into readable test names.
INSTANTIATE_TEST_SUITE_P(LightAndDark, DiffLayoutManagerTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& param) {
                           return param.param ? "dark" : "light";
                         });

TEST(DiffLayoutManager, TheStashBuilderGutterTakesTheSmallSizeClass) {
  PaintedView view;
  struct Case {
    const char* name;
    std::optional<DiffContext> context;
    LineNumberRenderer::SizeClass sizeClass;
    double cell;
    QFont font;
  };
  const std::vector<Case> cases = {
      {"stash builder", DiffContext::stashBuilder, LineNumberRenderer::SizeClass::small,
       FontManager::gutterDigitAdvance(), FontManager::gutterFont()},
      {"commit", DiffContext::commit, LineNumberRenderer::SizeClass::normal, FontManager::digitAdvance(),
       FontManager::font()},
      {"unknown", std::nullopt, LineNumberRenderer::SizeClass::normal, FontManager::digitAdvance(),
       FontManager::font()}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The view sends no notice of this change, so the manager has to ask its host for the context
    // again when its gutter is next used.
    view.shownContext = c.context;
    // The gutter is six digit cells wide, rounded up to whole pixels: a cell of 7.2 would give
    // 43.2 and so 44.
    EXPECT_EQ(view.manager->gutterWidth(), std::ceil(6 * c.cell));
    LineNumberRenderer& renderer = view.manager->lineNumberRenderer();
    EXPECT_EQ(renderer.sizeClass(), c.sizeClass);
    EXPECT_EQ(renderer.font(), c.font);
  }
}

TEST(DiffLayoutManager, TextSelectionAndSizeChangesInvalidateTheDecoratorsInOrder) {
  struct Decorator : TextBlockDecoratable {
    Decorator(std::vector<int>& calls, int number) : log(calls), id(number) {}
    void updatePreparedRect() override {}
    // Both decorators write to one log, so the order of its entries is the order of the calls.
    void invalidate() override { log.push_back(id); }
    std::vector<int>& log;
    int id;
  };
  struct Manager : TextBlockDecoratorManager {
    std::vector<TextBlockDecoratable*> decorators() const override { return list; }
    std::vector<TextBlockDecoratable*> list;
  };
  // The log, the decorators and their manager are declared before the view, so they still exist
  // while the view is destroyed.
  std::vector<int> log;
  Decorator first(log, 1), second(log, 2);
  Manager manager;
  manager.list = {&first, &second};
  PaintedView view;
  view.decorators = &manager;
  view.resize(300, 200);
  view.show();

  struct Case {
    const char* name;
    std::function<void()> change;
  };
  // The cases run in this order on one view: styling and selection use ranges within the four
  // characters that the text case puts in place.
  const std::vector<Case> cases = {
      {"text",
       [&] {
         view.textStorage()->setAttributedString(platform::AttributedString(QStringLiteral("a\nb\n")));
       }},
      {"styling",
       [&] {
         view.textStorage()->addAttribute(
             diffSectionAttribute(), platform::AttributeValue::make(LineOrigin::addition), TextRange{0, 2});
       }},
      {"selection",
       [&] {
         view.setSelectedRange(TextRange{1, 1});
       }},
      {"size", [&] { view.resize(320, 200); }}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Drops what setup and the previous case logged, so the entries below come from this change.
    log.clear();
    c.change();
    // A change may invalidate more than once; the first round is the one whose order is checked.
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[0], 1);
    EXPECT_EQ(log[1], 2);
  }
  // Without a manager there is nothing to tell.
  view.decorators = nullptr;
  log.clear();
  // Differs from the selection left by the cases above, so this is a real change and not a
  // repeated value.
  view.setSelectedRange(TextRange{0, 1});
  EXPECT_TRUE(log.empty());
}
