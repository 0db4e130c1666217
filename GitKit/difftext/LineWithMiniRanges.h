#pragma once

#include "GitCore/diff/Line.h"
#include "platform/TextRange.h"

#include <vector>

namespace vantry {

// One diff line and the words that changed in it against its partner line.
// The ranges are UTF-16 ranges of the line's content; an empty range marks
// the place where the partner has words this line lacks. Filled once, by
// the pass that pairs the lines of a hunk, before the line is shared.
class LineWithMiniRanges {
 public:
  explicit LineWithMiniRanges(Line line) : m_line(std::move(line)) {}

  const Line& lineInput() const { return m_line; }
  const std::vector<platform::TextRange>& miniDiffRanges() const { return m_ranges; }
  void setMiniDiffRanges(std::vector<platform::TextRange> ranges) { m_ranges = std::move(ranges); }

 private:
  Line m_line;
  std::vector<platform::TextRange> m_ranges;
};

}  // namespace vantry
