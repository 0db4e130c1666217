#pragma once

#include "GitCore/diff/Delta.h"
#include "GitCore/repository/ConflictMarkers.h"
#include "Keel2Core/compare/SimpleSegment.h"
#include "Keel2Core/merge/DeconstructedConflict.h"
#include "platform/TextRange.h"

#include <optional>
#include <vector>

namespace vantry {

// The side's conflict segments along its delta to the middle: one per
// conflict block, a first guess at the side's lines of it.
std::vector<SimpleSegment> sideConflictSegments(const std::optional<Delta>& delta,
                                                const ConflictMarkers& conflictMarkers, bool isRightSide);

// One UTF-16 range per line span (1-based first line, line count), from the
// start of its first line to the start of the line after it, clamped to the
// text's end.
std::vector<platform::TextRange> charRanges(const std::vector<platform::TextRange>& lineSpans,
                                            const std::vector<platform::TextRange>& lineRanges);

// The side text cut into non-conflict text and the side's own text of every
// conflict; `middleParts` holds this side's part of each middle block.
std::vector<DeconstructedConflict::Component> sideComponents(
    const QString& text, const std::vector<SimpleSegment>& conflictSegments,
    const std::vector<TextSlice>& middleParts);

}  // namespace vantry
