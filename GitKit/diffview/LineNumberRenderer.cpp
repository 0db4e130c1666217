#include "GitKit/diffview/LineNumberRenderer.h"

#include <QGlyphRun>
#include <QPainter>

#include <algorithm>

namespace vantry {

namespace {

// The digits, then U+2212 MINUS SIGN: one UTF-16 unit each.
constexpr std::array<char16_t, 11> kGutterCharacters = {u'0', u'1', u'2', u'3', u'4',     u'5',
                                                        u'6', u'7', u'8', u'9', u'\u2212'};
constexpr int kMinus = 10;

}  // namespace

LineNumberRenderer::LineNumberRenderer(SizeClass sizeClass, const QFont& font)
    : m_sizeClass(sizeClass), m_font(font) {}

void LineNumberRenderer::setFont(const QFont& font) {
  if (font == m_font) return;
  m_font = font;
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
  return *std::max_element(m_advances.begin(), m_advances.end());
}

std::vector<int> LineNumberRenderer::digits(long long lineNumber) {
  if (lineNumber < 0) return {kMinus};
  std::vector<int> result;
  for (; lineNumber > 0; lineNumber /= 10) result.push_back(int(lineNumber % 10));
  std::reverse(result.begin(), result.end());
  return result;
}

std::vector<double> LineNumberRenderer::glyphOffsets(long long lineNumber) {
  prepareGlyphs();
  const std::vector<int> indexes = digits(lineNumber);
  double total = 0;
  for (int i : indexes) total += m_advances[size_t(i)];
  std::vector<double> offsets;
  double x = -digitAdvance() - total;
  for (int i : indexes) {
    offsets.push_back(x);
    x += m_advances[size_t(i)];
  }
  return offsets;
}

void LineNumberRenderer::draw(QPainter& painter, long long lineNumber, const QColor& color, QPointF anchor) {
  const std::vector<double> offsets = glyphOffsets(lineNumber);
  if (offsets.empty()) return;
  const std::vector<int> indexes = digits(lineNumber);
  QList<quint32> glyphs;
  QList<QPointF> positions;
  for (size_t i = 0; i < indexes.size(); ++i) {
    glyphs.append((*m_glyphs)[size_t(indexes[i])]);
    positions.append(QPointF(anchor.x() + offsets[i], anchor.y()));
  }
  QGlyphRun run;
  run.setRawFont(m_rawFont);
  run.setGlyphIndexes(glyphs);
  run.setPositions(positions);
  painter.save();
  painter.setPen(color);
  painter.drawGlyphRun(QPointF(0, 0), run);
  painter.restore();
}

}  // namespace vantry
