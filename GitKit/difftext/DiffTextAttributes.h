#pragma once

#include "platform/AttributeKey.h"

namespace vantry {

// The attribute keys of the diff text, read by the diff text view, its
// layout manager and the range look-ups.

// The `Line` of each diff line, over its content and newline.
platform::AttributeKey diffLineAttribute();
// The `HunkWithMiniRanges` of a hunk, over all its line paragraphs.
platform::AttributeKey diffHunkAttribute();
// The `Delta`, over the whole text of the delta, header to truncation row.
platform::AttributeKey deltaAndHeaderAttribute();
// The `Delta`, over the delta's hunk area (not its header or status rows).
platform::AttributeKey deltaAttribute();
// The `LineOrigin` of each run of consecutive changed lines of one origin.
platform::AttributeKey diffSectionAttribute();
// The line's `LineOrigin`, over changed words inside it.
platform::AttributeKey miniDiffHighlightAttribute();
// The line's `LineOrigin`, over the one character where the partner line
// has words this line lacks.
platform::AttributeKey miniDiffEmptyHighlightAttribute();
// A `FooterAttribute`, on the separator between two deltas' texts.
platform::AttributeKey footerAttribute();

}  // namespace vantry
