#pragma once

#include <QString>
#include <QStringView>

#include <vector>

namespace vantry {

// The characters of a text as a user counts them: extended grapheme
// clusters (a CR LF pair is one). This is the one place where character
// counts become UTF-16 offsets and back.
class GraphemeIndex {
 public:
  explicit GraphemeIndex(QStringView text);

  // The number of characters.
  qsizetype count() const { return m_offsets.empty() ? m_length : qsizetype(m_offsets.size()) - 1; }
  // The UTF-16 offset at which character `index` starts; the text's length
  // for count(). Indexes outside 0 ... count() are clamped.
  qsizetype utf16Offset(qsizetype index) const;
  // The UTF-16 length of `length` characters from `location`.
  qsizetype utf16Length(qsizetype location, qsizetype length) const {
    return utf16Offset(location + length) - utf16Offset(location);
  }
  // The character whose UTF-16 range holds `offset` (count() at the end).
  qsizetype characterIndex(qsizetype utf16Offset) const;

 private:
  qsizetype m_length = 0;
  // count() + 1 entries, the last the length; none when every character is
  // one code unit (most lines), which then needs no table.
  std::vector<qsizetype> m_offsets;
};

// Whether every character of `text` is one code unit, a CR LF pair aside:
// true when it holds nothing from U+0300 on (combining marks, joiners,
// prepended and Hangul characters all lie above). With `crLfPairs`, also
// whether it holds such a pair.
bool hasOnlySimpleClusters(QStringView text, bool* crLfPairs = nullptr);

// Whether UTF-16 offset `position` of `text` lies between two characters
// (0 and the length do). Reads only the line around the position.
bool isGraphemeBoundary(QStringView text, qsizetype position);

}  // namespace vantry
