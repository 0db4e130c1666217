#pragma once

#include "Keel2Core/merge/DeconstructedConflict.h"
#include "platform/AttributedString.h"

#include <cstdint>
#include <vector>

namespace vantry {

// The piece one conflict component shows in its pane: one run of segment
// (-conflictNumber, conflict). A middle conflict shows an untouched
// placeholder line; a side shows its text or a placeholder.
platform::AttributedString makeConflictPiece(const DeconstructedConflict::Component& component,
                                             std::int64_t conflictNumber);

// Removes the characters of the last segment run; nothing without runs.
void deleteLastSegmentRun(platform::AttributedString& text);

platform::AttributedString joinPieces(const std::vector<platform::AttributedString>& pieces);

// Segment runs numbered 0, 1, 2, ... with their types kept.
void numberSegmentRuns(platform::AttributedString& text);

}  // namespace vantry
