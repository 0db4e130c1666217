#include "Keel2Core/merge/RawSegmentSequence.h"

namespace vantry {

using LineType = RawDeltaLine::LineType;

RawSegmentSequence::RawSegmentSequence(std::vector<RawDeltaLine> rawLines) : m_rawLines(std::move(rawLines)) {
  // The first line itself is included: it is normally a context line, which
  // the merged sequence joins with this segment.
  if (const std::optional<RawDeltaLine> first = m_rawLines.peek(); first && first->lineNumber >= 2) {
    m_initialContextSegment = RawSegment{LineType::context, {1, first->lineNumber}, false};
  }
}

std::optional<RawSegment> RawSegmentSequence::next() {
  if (m_initialContextSegment) {
    const RawSegment initial = *m_initialContextSegment;
    m_initialContextSegment.reset();
    return initial;
  }
  const std::optional<RawDeltaLine> first = m_rawLines.pop();
  if (!first) return std::nullopt;
  if (first->isEmpty) return RawSegment{first->type, {first->lineNumber, first->lineNumber}, true};
  std::int64_t last = first->lineNumber;
  // A line numbered below the run's last line cannot extend a closed range;
  // it starts the next segment instead.
  while (const std::optional<RawDeltaLine> following = m_rawLines.peek()) {
    if (following->type != first->type || following->lineNumber < last) break;
    last = m_rawLines.pop()->lineNumber;
  }
  return RawSegment{first->type, {first->lineNumber, last}, false};
}

std::optional<RawSegment> MergedRawSegmentSequence::next() {
  const std::optional<RawSegment> first = m_rawSegments.pop();
  if (!first) return std::nullopt;
  if (first->isEmpty || first->type != LineType::context) return first;
  std::int64_t upper = first->lineNumberRange.upper;
  while (const std::optional<RawSegment> following = m_rawSegments.peek()) {
    if (following->type != LineType::context) break;
    upper = m_rawSegments.pop()->lineNumberRange.upper;
  }
  return RawSegment{LineType::context, {first->lineNumberRange.lower, upper}, false};
}

}  // namespace vantry
