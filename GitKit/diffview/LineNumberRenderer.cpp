/*
 * Draws line numbers right-aligned to the left of their anchors, as one glyph run per call. A
 * number is spelled as indexes into a small character table, and these pick glyphs and advances
 * from a cache filled on first use and dropped when the font changes. Measuring and drawing share
 * the spelling and the starting offset, so they agree on positions.
 */
#include "GitKit/diffview/LineNumberRenderer.h"

#include <QGlyphRun>
#include <QPainter>

#include <algorithm>

namespace vantry {

namespace {

// The digits, then U+2212 MINUS SIGN: one UTF-16 unit each.
constexpr std::array<char16_t, 11> kGutterCharacters = {u'0', u'1', u'2', u'3', u'4',     u'5',
                                                        u'6', u'7', u'8', u'9', u'\u2212'};
// A digit's value is its own index in the table, so the minus sign follows at 10.
constexpr int kMinus = 10;

}  // namespace

LineNumberRenderer::LineNumberRenderer(SizeClass sizeClass, const QFont& font)
    : m_sizeClass(sizeClass), m_font(font) {}

void LineNumberRenderer::setFont(const QFont& font) {
  if (font == m_font) return;
  m_font = font;
  // An empty m_glyphs marks the whole cache as stale, advances included; the next prepareGlyphs()
  // refills it.
  m_glyphs.reset();
  m_rawFont = QRawFont();
}

void LineNumberRenderer::prepareGlyphs() {
  if (m_glyphs) return;
  m_rawFont = QRawFont::fromFont(m_font);
  std::array<quint32, kCharacterCount> glyphs{};
  int count = kCharacterCount;
  // A character missing from the font keeps glyph 0, as the font's own
  // fallback would draw it.
  m_rawFont.glyphIndexesForChars(reinterpret_cast<const QChar*>(kGutterCharacters.data()), kCharacterCount,
                                 glyphs.data(), &count);
  std::array<QPointF, kCharacterCount> advances{};
  m_rawFont.advancesForGlyphIndexes(glyphs.data(), advances.data(), kCharacterCount);
  for (int i = 0; i < kCharacterCount; ++i) m_advances[size_t(i)] = advances[size_t(i)].x();
  m_glyphs = glyphs;
}

double LineNumberRenderer::digitAdvance() {
  prepareGlyphs();
  // The widest advance of all the table's characters, the minus sign included.
  return *std::max_element(m_advances.begin(), m_advances.end());
}

// Every negative number becomes a lone minus sign, and 0 gives no characters at all. Digits come
// out lowest first and are then reversed: 120 yields 0, 2, 1, then 1, 2, 0.
int LineNumberRenderer::spell(long long lineNumber, Spelling& indexes) {
  if (lineNumber < 0) {
    indexes[0] = kMinus;
    return 1;
  }
  int count = 0;
  for (; lineNumber > 0; lineNumber /= 10) indexes[size_t(count++)] = int(lineNumber % 10);
  std::reverse(indexes.begin(), indexes.begin() + count);
  return count;
}

std::vector<int> LineNumberRenderer::digits(long long lineNumber) {
  Spelling indexes{};
  const int count = spell(lineNumber, indexes);
  return std::vector<int>(indexes.begin(), indexes.begin() + count);
}

// Leaves a gap of one widest advance between number and anchor. With all advances 7, 42 starts at
// -7 - 14 = -21, its glyphs sit at -21 and -14, and it ends at -7. The sum reads m_advances first,
// so callers must have prepared the glyphs.
double LineNumberRenderer::firstOffset(const Spelling& indexes, int count) {
  double total = 0;
  for (int i = 0; i < count; ++i) total += m_advances[size_t(indexes[size_t(i)])];
  return -digitAdvance() - total;
}

std::vector<double> LineNumberRenderer::glyphOffsets(long long lineNumber) {
  prepareGlyphs();
  Spelling indexes{};
  const int count = spell(lineNumber, indexes);
  std::vector<double> offsets;
  double x = firstOffset(indexes, count);
  for (int i = 0; i < count; ++i) {
    offsets.push_back(x);
    x += m_advances[size_t(indexes[size_t(i)])];
  }
  return offsets;
}

void LineNumberRenderer::draw(QPainter& painter, std::span<const Number> numbers, const QColor& color) {
  prepareGlyphs();
  QList<quint32> glyphs;
  QList<QPointF> positions;
  // Five glyphs a number are enough for most texts.
  glyphs.reserve(qsizetype(numbers.size()) * 5);
  positions.reserve(qsizetype(numbers.size()) * 5);
  Spelling indexes{};
  for (const Number& number : numbers) {
    const int count = spell(number.lineNumber, indexes);
    double x = firstOffset(indexes, count);
    for (int i = 0; i < count; ++i) {
      const size_t index = size_t(indexes[size_t(i)]);
      glyphs.append((*m_glyphs)[index]);
      // The anchor's y is used as it is, so it has to be the baseline of the number.
      positions.append(QPointF(number.anchor.x() + x, number.anchor.y()));
      x += m_advances[index];
    }
  }
  // Reached with no glyphs when there are no numbers or all of them are 0.
  if (glyphs.isEmpty()) return;
  QGlyphRun run;
  run.setRawFont(m_rawFont);
  run.setGlyphIndexes(glyphs);
  run.setPositions(positions);
  // Glyph runs take their color from the pen, so the caller's pen is kept and put back.
  const QPen pen = painter.pen();
  painter.setPen(color);
  painter.drawGlyphRun(QPointF(0, 0), run);
  painter.setPen(pen);
}

}  // namespace vantry
