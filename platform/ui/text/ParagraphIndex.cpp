#include "platform/ui/text/ParagraphIndex.h"

#include "platform/ui/text/TextStorage.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <bit>
#include <limits>
#include <stdexcept>

namespace platform::ui {

ParagraphIndex::ParagraphIndex() { m_lengths.assign({0}); }

qsizetype ParagraphIndex::breakLength(const QString& text) {
  if (!text.endsWith(QLatin1Char('\n'))) return 0;
  return text.size() >= 2 && text[text.size() - 2] == QLatin1Char('\r') ? 2 : 1;
}

void ParagraphIndex::split(std::pair<QStringView, QStringView> pieces, std::vector<std::uint32_t>& lengths) {
  const auto add = [&](qsizetype length) {
    if (length > qsizetype(std::numeric_limits<std::uint32_t>::max()))
      throw std::length_error("a line of 2^32 characters or more");
    lengths.push_back(std::uint32_t(length));
  };
  qsizetype start = 0;  // of the paragraph being read, in the whole text
  qsizetype base = 0;   // where the piece being read starts in it
  for (const QStringView piece : {pieces.first, pieces.second}) {
    // One pass over the text, eight units a step: a search call a line
    // costs more than the short lines of source text it finds.
    const auto* const units = reinterpret_cast<const char16_t*>(piece.utf16());
    const qsizetype size = piece.size();
    qsizetype index = 0;
#if defined(__SSE2__)
    const __m128i feeds = _mm_set1_epi16(0x0A);
    for (; index + 8 <= size; index += 8) {
      const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + index));
      // Two mask bits a unit: every other bit marks one.
      unsigned mask = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi16(block, feeds))) & 0x5555u;
      while (mask != 0) {
        const qsizetype found = base + index + std::countr_zero(mask) / 2;
        add(found + 1 - start);
        start = found + 1;
        mask &= mask - 1;
      }
    }
#endif
    for (; index < size; ++index) {
      if (units[index] != u'\n') continue;
      add(base + index + 1 - start);
      start = base + index + 1;
    }
    base += size;
  }
  add(base - start);
}

void ParagraphIndex::reset(const TextStorage& storage) {
  const AttributedString& string = storage.attributedString();
  const std::pair<QStringView, QStringView> pieces = string.textPieces(TextRange{0, string.length()});
  std::vector<std::uint32_t> lengths;
  // Counted first: grown as found, the list would keep up to as much room
  // again for the text's life.
  lengths.reserve(size_t(pieces.first.count(u'\n') + pieces.second.count(u'\n')) + 1);
  split(pieces, lengths);
  m_lengths.assign(std::move(lengths));
}

qsizetype ParagraphIndex::paragraphAt(qsizetype position) const {
  return std::min(m_lengths.find(position), count() - 1);
}

ParagraphIndex::Change ParagraphIndex::update(const TextStorage& storage, TextRange range, qsizetype delta) {
  const qsizetype oldEnd = range.end() - delta;
  const qsizetype first = paragraphAt(range.location);
  const qsizetype last = paragraphAt(oldEnd);
  const qsizetype spanStart = start(first);
  // The paragraphs first..last reach to the last one's end (in the old
  // text); in the new text that stretch is `delta` longer.
  const qsizetype spanEnd = start(last) + m_lengths.value(last) + delta;

  std::vector<std::uint32_t>& replacement = m_replacement;
  replacement.clear();
  split(storage.attributedString().textPieces(TextRange{spanStart, spanEnd - spanStart}), replacement);
  // The stretch ended with a line feed unless it reached the end of the
  // text; then the split gives an empty paragraph after it that the next
  // paragraph of the index already stands for.
  if (last + 1 < count()) {
    Q_ASSERT(replacement.back() == 0);
    replacement.pop_back();
  }

  const Change change{first, last - first + 1, qsizetype(replacement.size())};
  if (change.removed == change.inserted) {
    for (qsizetype i = 0; i < change.inserted; ++i) m_lengths.set(first + i, replacement[size_t(i)]);
  } else {
    m_lengths.replace(first, change.removed, replacement.begin(), replacement.end());
  }
  return change;
}

}  // namespace platform::ui
