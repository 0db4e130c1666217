#pragma once

#include <cstdint>

namespace vantry {

// One line of one side of a line delta.
struct RawDeltaLine {
  enum class LineType {
    context = 0,
    insertion = 1,
    removal = 2,
    conflictStart = 3,
    conflictOriginal = 4,
    conflictDivider = 5,
    conflictEnd = 6,
    conflictContent = 7,  // made only by RawLineRunIterator
  };

  LineType type = LineType::context;
  // The 1-based number of the line on this side plus the delta's line
  // offset; negative when this side does not have the line.
  std::int64_t lineNumber = 0;
  bool isEmpty = false;  // this side does not have the line
};

// The two sides of one diff line; both have the same type.
struct RawDeltaLinePair {
  RawDeltaLine old;
  RawDeltaLine updated;  // the newer (right) side
};

}  // namespace vantry
