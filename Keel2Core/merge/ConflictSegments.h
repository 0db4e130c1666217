#pragma once

#include "Keel2Core/compare/AttributedStringTriple.h"
#include "platform/AttributedString.h"

#include <QString>

namespace vantry {

// Fits the middle text of a region between the paired runs of its sides'
// two-way comparison: three texts with one run per place, placeholder lines
// where a text has nothing, and unmatched runs where the middle fits no pair.
// The inputs are not changed.
AttributedStringTriple buildConflictSegments(const QString& middleText,
                                             const platform::AttributedString& left,
                                             const platform::AttributedString& right);

}  // namespace vantry
