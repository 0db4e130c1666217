#pragma once

#include "Keel2Core/compare/SegmentTriple.h"
#include "platform/AttributedString.h"

#include <memory>
#include <optional>
#include <vector>

namespace vantry {

// The three aligned texts of a merge, shared with the panes.
struct AttributedStringTriple {
  std::shared_ptr<platform::AttributedString> left;
  std::shared_ptr<platform::AttributedString> middle;
  std::shared_ptr<platform::AttributedString> right;

  // One triple per segment run position, up to the shortest run list.
  std::vector<SegmentTriple> segmentTriples() const;
  // The triple of one segment number; none unless all three texts have it.
  std::optional<SegmentTriple> segmentTriple(std::int64_t forSegmentIndex) const;
  // The triple of the segment at a position of the middle text; none outside it.
  std::optional<SegmentTriple> segmentTripleAtCharacterIndex(qsizetype characterIndex) const;
};

}  // namespace vantry
