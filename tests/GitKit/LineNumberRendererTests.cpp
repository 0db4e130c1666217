/*
 * Checks how line numbers are split into digits, placed left of an anchor and painted. The layout
 * tests compare digits() and glyphOffsets() with numbers, while the painting tests render into a
 * QImage and look at its pixels. The renderer fills its glyph caches on demand and drops them when
 * the font really changes, so the order of measuring and setting the font matters in the cache
 * test.
 */
#include "GitKit/diffview/LineNumberRenderer.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

using vantry::LineNumberRenderer;

namespace {

// The family is monospaced, which lets the tests treat digitAdvance() as the width of any digit.
QFont mono(double size) {
  QFont font(QStringLiteral("DejaVu Sans Mono"));
  font.setPointSizeF(size);
  return font;
}

}  // namespace

TEST(LineNumberRenderer, Digits) {
  struct Case {
    long long number;
    std::vector<int> digits;
  };
  // Zero has no digits at all, so nothing is drawn for it. A negative number gives the single
  // entry 10, which no decimal digit can be, whatever its size.
  const std::vector<Case> cases = {
      {0, {}}, {7, {7}}, {1024, {1, 0, 2, 4}}, {-1, {10}}, {-987, {10}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.number);
    EXPECT_EQ(LineNumberRenderer::digits(c.number), c.digits);
  }
}

TEST(LineNumberRenderer, NumbersEndOneCellLeftOfTheAnchor) {
  LineNumberRenderer renderer(LineNumberRenderer::SizeClass::normal, mono(11));
  const double cell = renderer.digitAdvance();
  ASSERT_GT(cell, 0);
  for (long long number : {1LL, 42LL, 1234LL, -5LL}) {
    SCOPED_TRACE(number);
    const std::vector<double> offsets = renderer.glyphOffsets(number);
    ASSERT_FALSE(offsets.empty());
    // Monospaced digits: the last glyph starts one cell before the end.
    EXPECT_NEAR(offsets.back() + cell, -cell, 0.01 * cell);
  }
  EXPECT_TRUE(renderer.glyphOffsets(0).empty());
}

TEST(LineNumberRenderer, FontChangeDropsTheCaches) {
  LineNumberRenderer renderer(LineNumberRenderer::SizeClass::small, mono(8.5));
  // Measuring fills the cache, so this call has to come before the first check.
  const double small = renderer.digitAdvance();
  EXPECT_TRUE(renderer.hasCachedGlyphs());
  // Setting an equal font must keep the cache.
  renderer.setFont(mono(8.5));
  EXPECT_TRUE(renderer.hasCachedGlyphs());
  renderer.setFont(mono(20));
  EXPECT_FALSE(renderer.hasCachedGlyphs());
  EXPECT_GT(renderer.digitAdvance(), small);
}

TEST(LineNumberRenderer, DrawsLeftOfTheAnchorOnly) {
  LineNumberRenderer renderer(LineNumberRenderer::SizeClass::normal, mono(12));
  QImage image(120, 40, QImage::Format_RGB32);
  image.fill(Qt::white);
  {
    QPainter painter(&image);
    const std::vector<LineNumberRenderer::Number> numbers = {{88, QPointF(80, 30)}, {0, QPointF(110, 30)}};
    renderer.draw(painter, numbers, Qt::black);
  }
  const auto inked = [&](int left, int right) {
    for (int y = 0; y < image.height(); ++y)
      for (int x = left; x < right; ++x)
        if (image.pixelColor(x, y) != QColor(Qt::white)) return true;
    return false;
  };
  const int cell = int(renderer.digitAdvance());
  // "88" takes two cells, from three cells left of the anchor to one. The cell is cut to whole
  // pixels: an advance of 9.6 ends the digits at 70.4 while 80 - cell is 71, and one more pixel of
  // slack is left before the area that must stay white.
  EXPECT_TRUE(inked(80 - 3 * cell, 80 - cell));
  EXPECT_FALSE(inked(80 - cell + 1, 120));  // nothing in the cell, nothing for zero
}

// A gutter's numbers drawn as one run are, pixel for pixel, the numbers
// drawn one run each: wide numbers, minus signs, zeros, anchors between
// pixels and rows closer than a line, in the painter's pen restored.
TEST(LineNumberRenderer, OneRunPaintsAsOneRunANumber) {
  struct Case {
    const char* name;
    double size;
    std::vector<LineNumberRenderer::Number> numbers;
  };
  const std::vector<Case> cases = {
      {"a column",
       11,
       {{1, {60, 14}}, {2, {60, 30}}, {10, {60, 46}}, {99999, {60, 62}}, {123456789, {60, 78}}}},
      {"absent lines", 11, {{-1, {60, 14}}, {0, {60, 30}}, {-42, {60, 46}}, {7, {60, 62}}}},
      {"between pixels",
       9.5,
       {{18, {60.4, 13.7}}, {19, {60.4, 27.2}}, {20, {59.6, 40.9}}, {4096, {61.25, 55.5}}}},
      {"rows overlapping", 14, {{8, {70, 20}}, {9, {70, 26}}, {1234, {70, 31}}}},
      {"nothing to draw", 11, {{0, {60, 14}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LineNumberRenderer renderer(LineNumberRenderer::SizeClass::normal, mono(c.size));
    const QColor ink(40, 90, 160);
    // Both ways start from the same white image and a red pen, so they can differ just in how the
    // numbers are split over draw() calls.
    const auto paint = [&](bool oneRun) {
      QImage image(160, 96, QImage::Format_RGB32);
      image.fill(Qt::white);
      QPainter painter(&image);
      painter.setPen(Qt::red);
      if (oneRun) {
        renderer.draw(painter, c.numbers, ink);
      } else {
        // Passes a span of length one over the current number.
        for (const LineNumberRenderer::Number& number : c.numbers) renderer.draw(painter, {&number, 1}, ink);
      }
      EXPECT_EQ(painter.pen().color(), QColor(Qt::red));
      return image;
    };
    EXPECT_EQ(paint(true), paint(false));
  }
}
