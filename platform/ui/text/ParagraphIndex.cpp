#include "platform/ui/text/ParagraphIndex.h"

#include "platform/ui/text/TextStorage.h"

#include <algorithm>

namespace platform::ui {

ParagraphIndex::ParagraphIndex() : m_lengths{0}, m_tree(m_lengths) {}

qsizetype ParagraphIndex::breakLength(const QString& text) {
  if (!text.endsWith(QLatin1Char('\n'))) return 0;
  return text.size() >= 2 && text[text.size() - 2] == QLatin1Char('\r') ? 2 : 1;
}

void ParagraphIndex::split(const QString& text, std::vector<qsizetype>& lengths) {
  qsizetype start = 0;
  for (qsizetype found = text.indexOf(QLatin1Char('\n')); found >= 0;
       found = text.indexOf(QLatin1Char('\n'), start)) {
    lengths.push_back(found + 1 - start);
    start = found + 1;
  }
  lengths.push_back(text.size() - start);
}

void ParagraphIndex::reset(const TextStorage& storage) {
  m_lengths.clear();
  split(storage.attributedString().string(), m_lengths);
  m_tree.assign(m_lengths);
}

qsizetype ParagraphIndex::paragraphAt(qsizetype position) const {
  return std::min(m_tree.find(position), count() - 1);
}

ParagraphIndex::Change ParagraphIndex::update(const TextStorage& storage, TextRange range, qsizetype delta) {
  const qsizetype oldEnd = range.end() - delta;
  const qsizetype first = paragraphAt(range.location);
  const qsizetype last = paragraphAt(oldEnd);
  const qsizetype spanStart = start(first);
  // The paragraphs first..last reach to the last one's end (in the old
  // text); in the new text that stretch is `delta` longer.
  const qsizetype spanEnd = start(last) + m_lengths[size_t(last)] + delta;

  std::vector<qsizetype> replacement;
  split(storage.text(TextRange{spanStart, spanEnd - spanStart}), replacement);
  // The stretch ended with a line feed unless it reached the end of the
  // text; then the split gives an empty paragraph after it that the next
  // paragraph of the index already stands for.
  if (last + 1 < count()) {
    Q_ASSERT(replacement.back() == 0);
    replacement.pop_back();
  }

  const Change change{first, last - first + 1, qsizetype(replacement.size())};
  if (change.removed == change.inserted) {
    for (qsizetype i = 0; i < change.inserted; ++i) {
      const size_t at = size_t(first + i);
      m_tree.add(first + i, replacement[size_t(i)] - m_lengths[at]);
      m_lengths[at] = replacement[size_t(i)];
    }
  } else {
    m_lengths.erase(m_lengths.begin() + first, m_lengths.begin() + last + 1);
    m_lengths.insert(m_lengths.begin() + first, replacement.begin(), replacement.end());
    m_tree.assignFrom(m_lengths, first);
  }
  return change;
}

}  // namespace platform::ui
