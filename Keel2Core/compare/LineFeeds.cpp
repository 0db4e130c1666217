#include "Keel2Core/compare/LineFeeds.h"

namespace vantry {

namespace {

// Counting a fixed block without branches lets the compiler compare many
// code units at once; most lines span several blocks' worth of text less
// than one, so skipping whole blocks is the common step.
constexpr qsizetype kBlock = 64;

qsizetype blockLineFeeds(const char16_t* units) {
  unsigned count = 0;
  for (qsizetype index = 0; index < kBlock; ++index) count += units[index] == u'\n' ? 1 : 0;
  return qsizetype(count);
}

}  // namespace

qsizetype countLineFeeds(QStringView text) {
  const char16_t* units = text.utf16();
  const qsizetype size = text.size();
  qsizetype count = 0;
  qsizetype index = 0;
  for (; index + kBlock <= size; index += kBlock) count += blockLineFeeds(units + index);
  for (; index < size; ++index) count += units[index] == u'\n' ? 1 : 0;
  return count;
}

qsizetype LineStartCursor::start(qsizetype line) {
  const char16_t* units = m_text.utf16();
  const qsizetype size = m_text.size();
  while (m_line < line && m_position < size) {
    if (m_position + kBlock <= size) {
      const qsizetype inBlock = blockLineFeeds(units + m_position);
      if (m_line + inBlock < line) {
        m_line += inBlock;
        m_position += kBlock;
        continue;
      }
    }
    // The wanted line starts within the next block (or the tail): step.
    while (m_line < line && m_position < size) {
      if (units[m_position++] == u'\n') ++m_line;
    }
  }
  return m_line < line ? size : m_position;
}

}  // namespace vantry
