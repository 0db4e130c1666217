#pragma once

#include <QColor>
#include <QFont>
#include <QPointF>
#include <QRawFont>

#include <array>
#include <optional>
#include <span>
#include <vector>

class QPainter;

namespace vantry {

// Draws decimal line numbers into a gutter with the glyphs and advances of
// its font looked up once, so that a pass over thousands of lines lays out
// no string per number, and a gutter's numbers of one colour go to the
// painter as one glyph run. A number ends one digit cell left of its anchor,
// on the anchor's baseline; a negative number draws as one minus sign and
// zero draws nothing.
//
// The digit cell is the advance of the widest of the ten digits and the
// minus sign in the renderer's font: the size class picks which font the
// owner hands in (the diff font or the smaller gutter font). Main thread
// only, one renderer per owner.
class LineNumberRenderer {
 public:
  enum class SizeClass { normal, small };

  LineNumberRenderer(SizeClass sizeClass, const QFont& font);

  SizeClass sizeClass() const { return m_sizeClass; }
  const QFont& font() const { return m_font; }
  // A font that differs from the current one drops the cached glyphs.
  void setFont(const QFont& font);

  // The width of one digit cell, in pixels.
  double digitAdvance();
  // Where each glyph of `lineNumber` starts, relative to the anchor.
  std::vector<double> glyphOffsets(long long lineNumber);
  struct Number {
    long long lineNumber;
    QPointF anchor;
  };
  // Every number at its anchor, as one glyph run in `color`; the painter's
  // pen is left as it was.
  void draw(QPainter& painter, std::span<const Number> numbers, const QColor& color);

  // The indexes into the gutter characters ("0" to "9", then U+2212) that
  // spell `lineNumber`, most significant first.
  static std::vector<int> digits(long long lineNumber);

  // Whether the caches are filled; for tests of their lifetime.
  bool hasCachedGlyphs() const { return m_glyphs.has_value(); }

 private:
  static constexpr int kCharacterCount = 11;
  // The indexes of a number's glyphs, most significant first: 19 digits
  // hold any long long.
  using Spelling = std::array<int, 20>;
  static int spell(long long lineNumber, Spelling& indexes);
  // Where the first glyph of a spelling starts, relative to the anchor.
  double firstOffset(const Spelling& indexes, int count);
  void prepareGlyphs();

  SizeClass m_sizeClass;
  QFont m_font;
  QRawFont m_rawFont;
  std::optional<std::array<quint32, kCharacterCount>> m_glyphs;
  std::array<double, kCharacterCount> m_advances{};
};

}  // namespace vantry
