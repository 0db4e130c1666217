#pragma once

#include "Keel2Core/compare/RawDeltaLine.h"
#include "Keel2Core/compare/SegmentType.h"
#include "platform/TextRange.h"

#include <QString>

#include <vector>

namespace vantry {

struct DiffToolData;
class Delta;
struct ConflictMarkers;

// A run of lines of one side. `lineNumberRange` counts lines: the 1-based
// number of the first line and the number of lines. An empty segment stands
// for lines only the other side has; they belong before line `location`
// (one past the last line: the end of the text).
struct SimpleSegment {
  SegmentType type = SegmentType::context;
  platform::TextRange lineNumberRange;
  bool isEmpty = false;
};

struct SimpleSegments {
  QString leftText;
  QString rightText;
  std::vector<SimpleSegment> left;
  std::vector<SimpleSegment> right;
};

// One (old, new) pair per line of the delta's hunks, in delta order; with
// detection on, added lines whose first word is a marker get a conflict type.
std::vector<RawDeltaLinePair> makeRawDeltaLines(const Delta& delta, bool detectingConflictMarkers,
                                                const ConflictMarkers& markers);

// The runs of both sides of a two-way comparison; the input is used up.
SimpleSegments makeSimpleSegments(DiffToolData data);

}  // namespace vantry
