#pragma once

#include "Keel2Core/compare/AttributedStringTriple.h"
#include "Keel2Core/merge/TextSlice.h"
#include "platform/AttributedString.h"

namespace vantry {

// A region in which only one side has text: that side is compared two-way
// with the middle, and the empty side gets one placeholder line per middle
// run. Always gives three texts.
AttributedStringTriple mergeOneSidedRegion(const TextSlice& left, const TextSlice& middle,
                                           const TextSlice& right);

// A two-way comparison text with its runs retyped for a merge.
platform::AttributedString convertTwoWayString(const platform::AttributedString& text);

// The two-way comparison reads a lone CR as a line feed; this gives the text
// runs of its string (placeholders aside) the CRs of the text it compared, so
// that no pane changes a character of its input. Merge texts hold no CR LF,
// so the characters correspond one to one.
platform::AttributedString restoringCarriageReturns(platform::AttributedString compared,
                                                    QStringView original);

}  // namespace vantry
