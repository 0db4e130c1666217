#pragma once

#include "Keel2Core/compare/SegmentType.h"
#include "platform/AttributedString.h"

#include <optional>

namespace vantry {

// Makes the run of one segment either real text or one placeholder line:
// placeholder stretches inside a run that holds real text are removed, and a
// run that is wholly placeholder becomes one "\n" marked "replacement empty
// segment" with the run's segment. `range` (the whole text when none) is cut
// to the text. Answers the range after the edits: same location, new length.
platform::TextRange restitchSegments(platform::AttributedString& text,
                                     std::optional<platform::TextRange> range = std::nullopt);

// `restitchSegments` on every segment run of `type`.
void restitchSegments(platform::AttributedString& text, SegmentType ofType);

}  // namespace vantry
