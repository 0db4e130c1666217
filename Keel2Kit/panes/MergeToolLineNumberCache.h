#pragma once

#include "platform/AttributedString.h"
#include "platform/TextRange.h"

#include <QtGlobal>

#include <optional>
#include <vector>

namespace vantry {

// The text lines of one pane and the numbers its gutter shows, grown lazily
// from the start of the text as far as drawing has reached, and cut back
// after edits. Lines end after an LF, the break the engines and the text
// view use, so the gutter counts the lines the comparison counts.
//
// Invariant: the lines are in text order, contiguous, the first starting at
// character 0. Ranges are UTF-16 and include the line's LF.
//
// A line costs its start as 32 bits: the numbers follow from how many lines
// before it have none, and those lines (placeholders, out-of-place
// segments) come in a few stretches. Text beyond 2^32 - 1 UTF-16 units,
// four times what a file read for comparison can give, gets no lines.
class MergeToolLineNumberCache {
 public:
  struct LineData {
    std::optional<qsizetype> lineNumber;  // 1-based; none for placeholder and out-of-place lines
    platform::TextRange range;
    friend bool operator==(const LineData&, const LineData&) = default;
  };

  explicit MergeToolLineNumberCache(bool isMiddle = false) : m_isMiddle(isMiddle) {}

  bool isMiddle() const { return m_isMiddle; }
  size_t lineCount() const { return m_starts.size(); }
  // Where the last line ends: 0 without lines.
  qsizetype end() const { return qsizetype(m_end); }
  // `index` below lineCount().
  LineData line(size_t index) const;

  // Appends lines until one covers `index` (or the text ends, or a run
  // without a segment is met), and those of its run that start a little
  // beyond it.
  void extendLines(qsizetype index, const platform::AttributedString& text);
  // The line whose range holds `index`; none beyond the last line.
  std::optional<size_t> lineIndex(qsizetype index) const;
  // Drops the lines from the one holding `index` on, as an edit there
  // requires.
  void truncate(qsizetype index);

 private:
  // Consecutive lines without a number, and how many such lines come
  // before them.
  struct Unnumbered {
    quint32 firstLine;
    quint32 count;
    quint32 before;
  };

  void append(quint32 start, quint32 end, bool numbered);

  bool m_isMiddle = false;
  std::vector<quint32> m_starts;  // UTF-16 start of each line
  quint32 m_end = 0;
  std::vector<Unnumbered> m_unnumbered;  // in line order
};

}  // namespace vantry
