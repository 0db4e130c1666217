#pragma once

#include "Keel2Core/compare/RawDeltaLine.h"

#include <optional>
#include <vector>

namespace vantry {

// Walks the records of one side of a line delta run by run: a run of lines
// of one type, one record standing for a run of lines this side lacks, or the
// two halves of a conflict block. Used once; no record is lost between calls.
class RawLineRunIterator {
 public:
  RawLineRunIterator(std::vector<RawDeltaLine> lines, bool isNewSide);

  // The next run, never empty; none when the records are used up.
  std::optional<std::vector<RawDeltaLine>> next();

 private:
  std::optional<RawDeltaLine> take();
  std::vector<RawDeltaLine> conflictBlock();

  std::vector<RawDeltaLine> m_lines;
  size_t m_position = 0;
  std::optional<RawDeltaLine> m_peeked;
  bool m_isNewSide;
  std::optional<std::vector<RawDeltaLine>> m_pending;
};

}  // namespace vantry
