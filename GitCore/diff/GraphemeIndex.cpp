/*
 * Maps between characters and UTF-16 offsets through a table of cluster starts, left empty when
 * each code unit is its own character. The constructor takes the cheapest way that fits: no table,
 * a scan for CR LF pairs, or Qt's boundary finder. Both lookups read an empty table as the
 * identity, clamped to the text.
 */
#include "GitCore/diff/GraphemeIndex.h"

#include <QTextBoundaryFinder>

#include <algorithm>

namespace vantry {

namespace {

// Below U+0300 no code unit joins its neighbours into one cluster, except a
// CR LF pair: combining marks, joiners, prepended and Hangul characters all
// lie above it.
bool joinsNothing(QChar c) { return c.unicode() < 0x300; }

}  // namespace

GraphemeIndex::GraphemeIndex(QStringView text) : m_length(text.size()) {
  if (text.isEmpty()) return;
  bool pairs = false;
  if (hasOnlySimpleClusters(text, &pairs)) {
    if (!pairs) return;
    m_offsets.push_back(0);
    m_offsets.reserve(size_t(text.size()) + 1);
    for (qsizetype index = 1; index <= text.size(); ++index) {
      // No boundary inside a pair: "a\r\nb" gives 0, 1, 3, 4, hence three characters.
      if (index < text.size() && text[index] == u'\n' && text[index - 1] == u'\r') continue;
      m_offsets.push_back(index);
    }
    return;
  }
  m_offsets.push_back(0);
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.data(), text.size());
  for (qsizetype next = finder.toNextBoundary(); next > 0; next = finder.toNextBoundary())
    m_offsets.push_back(next);
  // count() and utf16Offset() rely on the last entry being the length.
  if (m_offsets.back() != text.size()) m_offsets.push_back(text.size());
}

qsizetype GraphemeIndex::utf16Offset(qsizetype index) const {
  if (m_offsets.empty()) return std::clamp<qsizetype>(index, 0, m_length);
  return m_offsets[size_t(std::clamp<qsizetype>(index, 0, count()))];
}

bool hasOnlySimpleClusters(QStringView text, bool* crLfPairs) {
  if (!crLfPairs) return std::all_of(text.begin(), text.end(), joinsNothing);
  *crLfPairs = false;
  QChar before;
  for (const QChar c : text) {
    // After this early return the pair flag covers only the text before c.
    if (!joinsNothing(c)) return false;
    if (c == u'\n' && before == u'\r') *crLfPairs = true;
    before = c;
  }
  return true;
}

bool isGraphemeBoundary(QStringView text, qsizetype position) {
  if (position <= 0 || position >= text.size()) return true;
  const QChar before = text[position - 1];
  const QChar after = text[position];
  if (joinsNothing(before) && joinsNothing(after)) return !(before == u'\r' && after == u'\n');
  // A line feed always ends a cluster, so the line decides.
  const qsizetype lineStart = text.lastIndexOf(u'\n', position - 1) + 1;
  const qsizetype lineFeed = text.indexOf(u'\n', position);
  const qsizetype lineEnd = lineFeed < 0 ? text.size() : lineFeed + 1;
  const QStringView line = text.mid(lineStart, lineEnd - lineStart);
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, line.data(), line.size());
  // The finder sees the line alone, so the position is made relative to it.
  finder.setPosition(position - lineStart);
  return finder.isAtBoundary();
}

qsizetype GraphemeIndex::characterIndex(qsizetype utf16Offset) const {
  if (m_offsets.empty()) return std::clamp<qsizetype>(utf16Offset, 0, m_length);
  // Finds the last start at or before the offset: with starts 0, 1, 3, 4, offset 2 gives character
  // 1. A negative offset gives -1 before the clamp.
  const auto it = std::upper_bound(m_offsets.begin(), m_offsets.end(), utf16Offset);
  return std::clamp<qsizetype>(qsizetype(it - m_offsets.begin()) - 1, 0, count());
}

}  // namespace vantry
