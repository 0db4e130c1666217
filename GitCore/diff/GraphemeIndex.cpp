#include "GitCore/diff/GraphemeIndex.h"

#include <QTextBoundaryFinder>

#include <algorithm>

namespace vantry {

GraphemeIndex::GraphemeIndex(QStringView text) {
  m_offsets.push_back(0);
  if (text.isEmpty()) return;
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.data(), text.size());
  for (qsizetype next = finder.toNextBoundary(); next > 0; next = finder.toNextBoundary())
    m_offsets.push_back(next);
  if (m_offsets.back() != text.size()) m_offsets.push_back(text.size());
}

qsizetype GraphemeIndex::utf16Offset(qsizetype index) const {
  return m_offsets[size_t(std::clamp<qsizetype>(index, 0, count()))];
}

qsizetype GraphemeIndex::characterIndex(qsizetype utf16Offset) const {
  const auto it = std::upper_bound(m_offsets.begin(), m_offsets.end(), utf16Offset);
  return std::clamp<qsizetype>(qsizetype(it - m_offsets.begin()) - 1, 0, count());
}

}  // namespace vantry
