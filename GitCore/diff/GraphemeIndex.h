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
  qsizetype count() const { return qsizetype(m_offsets.size()) - 1; }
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
  std::vector<qsizetype> m_offsets;  // count() + 1 entries, the last the length
};

// Whether every character of `text` is one code unit, a CR LF pair aside:
// true when it holds nothing from U+0300 on (combining marks, joiners,
// prepended and Hangul characters all lie above).
bool hasOnlySimpleClusters(QStringView text);

// Whether UTF-16 offset `position` of `text` lies between two characters
// (0 and the length do). Reads only the line around the position.
bool isGraphemeBoundary(QStringView text, qsizetype position);

}  // namespace vantry
