#pragma once

#include "platform/AttributedString.h"
#include "platform/TextRange.h"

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
struct MergeToolLineNumberCache {
  struct LineData {
    std::optional<qsizetype> lineNumber;  // 1-based; none for placeholder and out-of-place lines
    platform::TextRange range;
    friend bool operator==(const LineData&, const LineData&) = default;
  };

  bool isMiddle = false;
  std::vector<LineData> lines;

  // Appends lines until one covers `index` (or the text ends, or a run
  // without a segment is met).
  void extendLines(qsizetype index, const platform::AttributedString& text);
  // The line whose range holds `index`; none beyond the last line.
  std::optional<size_t> lineIndex(qsizetype index) const;
  // Drops the lines from the one holding `index` on, as an edit there
  // requires.
  void truncate(qsizetype index);
};

}  // namespace vantry
