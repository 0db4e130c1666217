#pragma once

#include "Keel2Core/compare/RawDeltaLine.h"
#include "Utilities/Stack.h"
#include "platform/TextRange.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace vantry {

// Lines `lower` through `upper` of one side of a line delta, both included,
// numbered from 1.
struct ClosedLineRange {
  std::int64_t lower = 0;
  std::int64_t upper = 0;

  friend bool operator==(const ClosedLineRange&, const ClosedLineRange&) = default;
};

// A run of consecutive lines of one type on one side of a line delta. An
// empty segment is a place where only the other side has a line; its range
// holds the one line number its raw line carries.
struct RawSegment {
  RawDeltaLine::LineType type = RawDeltaLine::LineType::context;
  ClosedLineRange lineNumberRange;
  bool isEmpty = false;

  friend bool operator==(const RawSegment&, const RawSegment&) = default;
};

// A segment placed in its side's text: the UTF-16 range from the start of
// its first line to the start of the line after its last; none for a
// segment that covers no text.
struct CookedSegment {
  RawDeltaLine::LineType type = RawDeltaLine::LineType::context;
  std::optional<platform::TextRange> charRange;

  friend bool operator==(const CookedSegment&, const CookedSegment&) = default;
};

// The segments of one side of a line delta, in delta order, preceded by one
// context segment for the lines above the first delta line when there are
// any. Single pass: copies share the lines' iterator, so only one copy may
// be advanced.
class RawSegmentSequence {
 public:
  explicit RawSegmentSequence(std::vector<RawDeltaLine> rawLines);

  // The next segment; none at the end, and none on every later call.
  std::optional<RawSegment> next();

 private:
  std::optional<RawSegment> m_initialContextSegment;
  Stack<RawDeltaLine> m_rawLines;
};

// A segment stream with every run of consecutive context segments joined
// into one, so that a context segment also covers the unchanged lines
// between two hunks. Single pass, like its stream.
class MergedRawSegmentSequence {
 public:
  explicit MergedRawSegmentSequence(Stack<RawSegment> rawSegments) : m_rawSegments(std::move(rawSegments)) {}

  std::optional<RawSegment> next();

 private:
  Stack<RawSegment> m_rawSegments;
};

}  // namespace vantry
