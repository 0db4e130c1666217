#pragma once

#include "Keel2Core/compare/SegmentPair.h"
#include "platform/AttributedString.h"

#include <memory>
#include <vector>

namespace vantry {

// The two texts of a two-way comparison, shared with the panes that show them.
struct AttributedStringPair {
  std::shared_ptr<platform::AttributedString> a;  // left, older
  std::shared_ptr<platform::AttributedString> b;  // right, newer
  bool highlightsNewlines = false;                // line endings take part in the comparison

  // One pair per segment run position, in text order, up to the shorter
  // side's run count; none when a side holds a value that is not a segment.
  std::vector<SegmentPair> segmentPairs() const;
};

// The text of a run with each LF marked "NewlineType" written back as the
// line ending it stands for.
QString plainTextRestoringNewlines(const platform::AttributedString& text);

}  // namespace vantry
