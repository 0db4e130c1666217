// A line is shaped as one piece and its colours painted over its glyphs:
// what that draws is, pixel for pixel, what Qt draws of the same line given
// every run as a format of its own.
#include "platform/ui/text/ParagraphLayout.h"

#include "TextViewFixture.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <vector>

using platform::ui::LayoutSettings;
using platform::ui::ParagraphLayout;

namespace {

// Colours that differ from one another and from black and white, so a run painted in a neighbour's
// colour changes pixels.
const QColor kKeyword(0x9b, 0x23, 0x93);
const QColor kNumber(0x1c, 0x00, 0xcf);
const QColor kString(0xc4, 0x1a, 0x16);
const QColor kMark(0xff, 0xe0, 0x80);
const QColor kSelection(0xb4, 0xd7, 0xff);

// A stretch of the line, counted in QString positions, with what it sets. What is left out falls
// back to the painter's black pen, no background and the base font.
struct ColourRun {
  qsizetype start;
  qsizetype length;
  std::optional<QColor> foreground;
  std::optional<QColor> background;
  std::optional<QFont> font;  // the base font itself, as a highlighter sets it, or another
};

struct Case {
  const char* name;
  QString text;
  std::vector<ColourRun> runs;
  bool wraps = false;
  std::optional<QRectF> selection;  // filled under the glyphs, as the view draws a selection
  // Colours handed over only when drawing, on top of those in runs; they are not part of the
  // layout.
  QList<QTextLayout::FormatRange> overlays;
};

ColourRun colour(qsizetype start, qsizetype length, std::optional<QColor> foreground,
                 std::optional<QColor> background = {}, std::optional<QFont> font = {}) {
  return {start, length, foreground, background, font};
}

Case lineCase(const char* name, const QString& text, std::vector<ColourRun> runs, bool wraps = false,
              std::optional<QRectF> selection = {}, QList<QTextLayout::FormatRange> overlays = {}) {
  return {name, text, std::move(runs), wraps, selection, std::move(overlays)};
}

QFont baseFont() { return QFont(QStringLiteral("DejaVu Sans Mono"), 10); }

// Differs from the base font, so unlike a run that names the base font it reaches the paragraph
// layout as a shaping font.
QFont boldFont() {
  QFont font = baseFont();
  font.setBold(true);
  return font;
}

// Both drawings take their settings from here, so font, tab width and wrapping agree and only the
// way of colouring differs.
LayoutSettings settings(bool wraps) { return vantry::test::layoutSettingsFor(baseFont(), 200, wraps); }

// A white image, used both to draw on and as the blank picture that a drawing must differ from.
QImage canvas() {
  QImage image(240, 120, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::white);
  return image;
}

// The runs as the view gives them: a font only where it is not the layout's.
std::vector<ParagraphLayout::FormatRun> formatRuns(const Case& c, qsizetype from, qsizetype to) {
  std::vector<ParagraphLayout::FormatRun> result;
  for (const ColourRun& run : c.runs) {
    // Cuts the run to the requested range and counts from its start. A run at 13 of length 6,
    // asked for from 15 to 40, is clipped to 15 to 19 and returned as start 0, length 4.
    const qsizetype start = std::max(run.start, from);
    const qsizetype end = std::min(run.start + run.length, to);
    if (start >= end) continue;
    ParagraphLayout::RunFormat format;
    // Highlighters may set the base font itself on a run. Passing that on would make a shaping
    // difference out of nothing, so only a different font is handed over.
    if (run.font && *run.font != baseFont()) format.shaping.setFont(*run.font);
    if (run.foreground) format.foreground = *run.foreground;
    if (run.background) format.background = *run.background;
    result.push_back({start - from, end - start, format});
  }
  return result;
}

QImage drawnByLayout(const Case& c, ParagraphLayout& layout) {
  QImage image = canvas();
  QPainter painter(&image);
  // Filled before the text is drawn, since the glyphs must lie on top of the selection.
  if (c.selection) painter.fillRect(*c.selection, kSelection);
  painter.setPen(Qt::black);
  layout.draw(painter, QPointF(0, 0), c.overlays, QRectF(image.rect()));
  return image;
}

// Qt's own drawing of the line with every run a format range, its lines
// where the paragraph layout put them.
QImage drawnByQt(const Case& c, ParagraphLayout& placed) {
  // The reference takes wrap mode, tab width and font from the same settings as the layout under
  // test. Only the placing of the lines is borrowed from placed; the breaks are Qt's own, so a
  // line broken elsewhere shows as different pixels.
  const LayoutSettings layoutSettings = settings(c.wraps);
  QTextLayout layout(c.text, layoutSettings.font);
  QTextOption option;
  option.setWrapMode(c.wraps ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
  option.setTabStopDistance(layoutSettings.tabWidth);
  layout.setTextOption(option);
  QList<QTextLayout::FormatRange> formats;
  for (const ColourRun& run : c.runs) {
    QTextCharFormat format;
    // Here the base font is passed on too: the reference gives Qt each run just as it is written.
    if (run.font) format.setFont(*run.font);
    if (run.foreground) format.setForeground(*run.foreground);
    if (run.background) format.setBackground(*run.background);
    formats.append({int(run.start), int(run.length), format});
  }
  // Formats go in before the lines are created, because their fonts take part in shaping and line
  // breaking.
  layout.setFormats(formats);
  layout.beginLayout();
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    // Wrapped text gets the container's width less the padding on both sides; otherwise the width
    // is so large that it sets no limit.
    line.setLineWidth(c.wraps ? layoutSettings.containerWidth - 2 * layoutSettings.padding : 1e7);
    line.setPosition(placed.lineAt(line.textStart()).origin);
  }
  layout.endLayout();

  QImage image = canvas();
  QPainter painter(&image);
  if (c.selection) painter.fillRect(*c.selection, kSelection);
  painter.setPen(Qt::black);
  layout.draw(&painter, QPointF(0, 0), c.overlays, QRectF(image.rect()));
  return image;
}

// Compares pixel by pixel over the size of a, so both images must be equally large, as those from
// canvas() are.
int differingPixels(const QImage& a, const QImage& b) {
  int count = 0;
  for (int y = 0; y < a.height(); ++y) {
    for (int x = 0; x < a.width(); ++x) count += a.pixel(x, y) != b.pixel(x, y);
  }
  return count;
}

QTextLayout::FormatRange overlay(int start, int length, const QColor& color) {
  QTextCharFormat format;
  format.setForeground(color);
  return {start, length, format};
}

TEST(ColouredLineDrawing, EqualsQtsDrawingOfEveryRunAsAFormat) {
  const QFont base = baseFont();
  const QString code = QStringLiteral("int main() { return 42 + \"x\"; }");
  // Positions in code: 0 to 2 is int, 13 to 18 return, 20 to 21 the number and 25 to 27 the
  // string. Each run names the base font, as a highlighter would. Positions 12 and 22 to 24 belong
  // to no run and are drawn with the painter's pen.
  const std::vector<ColourRun> tokens{
      colour(0, 3, kKeyword, {}, base),     colour(3, 1, {}, {}, base),
      colour(4, 4, {}, {}, base),           colour(8, 4, Qt::darkGray, {}, base),
      colour(13, 6, kKeyword, {}, base),    colour(19, 1, {}, {}, base),
      colour(20, 2, kNumber, {}, base),     colour(25, 3, kString, {}, base),
      colour(28, 3, Qt::darkGray, {}, base)};
  // Each case strains one part of the drawing. In the right-to-left line the colour changes at
  // position 6, inside a Hebrew word that starts at 4, so neighbouring characters swap sides on
  // screen. The background over "int x;   " covers positions 3 to 8 and so includes the closing
  // spaces. The selection is 90 pixels wide and crosses several runs, and the wrapped line has
  // backgrounds that may go over a break.
  const std::vector<Case> cases{
      lineCase("colour runs", code, tokens),
      lineCase("colour runs with gaps between them", code,
               {colour(0, 3, kKeyword), colour(13, 6, kKeyword), colour(20, 2, kNumber)}),
      lineCase("backgrounds, as changed words are marked", code,
               {colour(0, 3, kKeyword, kMark), colour(4, 4, {}, kMark), colour(13, 6, kKeyword),
                colour(19, 6, kNumber, kMark)}),
      lineCase("a background over spaces at the end", QStringLiteral("int x;   "),
               {colour(0, 3, kKeyword), colour(3, 6, {}, kMark)}),
      lineCase("a bold run among colours", code,
               {colour(0, 3, kKeyword, {}, boldFont()), colour(3, 10, Qt::darkGray, {}, base),
                colour(13, 6, kKeyword, {}, boldFont()), colour(19, 12, kNumber, {}, base)}),
      lineCase("a selection across runs", code, tokens, false, QRectF(30, 0, 90, 17)),
      lineCase("right-to-left text",
               QStringLiteral("abc \u05e9\u05dc\u05d5\u05dd \u05e2\u05d5\u05dc\u05dd def"),
               {colour(0, 3, kKeyword), colour(4, 2, kNumber), colour(6, 5, kString, kMark),
                colour(11, 4, Qt::darkGray)}),
      lineCase("tabs", QStringLiteral("\tint\tx;\t// y"),
               {colour(1, 3, kKeyword), colour(5, 1, kNumber), colour(8, 4, Qt::darkGray)}),
      lineCase("wrapped lines",
               QStringLiteral("if (alpha) { beta = gamma(delta, epsilon) + zeta * eta; } else { theta(); }"),
               {colour(0, 2, kKeyword), colour(4, 5, kNumber), colour(13, 30, kString),
                colour(43, 16, {}, kMark), colour(59, 4, kKeyword, kMark)},
               true),
      lineCase("temporary colours over runs", code, tokens, false, {},
               {overlay(2, 8, Qt::red), overlay(20, 6, Qt::blue)}),
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The paragraph gets its closing newline, which the Qt reference does without; it must not
    // show in the drawing. Runs are supplied through the callback for whatever range the layout
    // asks for.
    ParagraphLayout layout(
        c.text + QLatin1Char('\n'), [&](qsizetype from, qsizetype to) { return formatRuns(c, from, to); },
        nullptr, settings(c.wraps));
    const QImage ours = drawnByLayout(c, layout);
    const QImage qts = drawnByQt(c, layout);
    // Two blank images would be equal as well, so something must have been drawn before equality
    // means anything.
    EXPECT_NE(differingPixels(ours, canvas()), 0);
    EXPECT_EQ(differingPixels(ours, qts), 0);
  }
}

}  // namespace
