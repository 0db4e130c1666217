#pragma once

#include "platform/AttributeKey.h"

namespace vantry {

// Keys the word-level difference trackers set on a pane's text; both hold
// a SegmentType. The first covers every non-empty changed word, the second
// the one character where a change is empty on this side.
platform::AttributeKey keel2HighlightKey();
platform::AttributeKey keel2EmptyHighlightKey();

}  // namespace vantry
