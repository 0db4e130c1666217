#pragma once

#include "Keel2Core/compare/RawDeltaLine.h"
#include "Keel2Core/merge/MergeToolData.h"
#include "platform/TextRange.h"

#include <QString>

#include <vector>

namespace vantry {

// The stretches of a merge's texts that neither line delta touches, as UTF-16
// ranges: entry k of each list is the same stretch seen in the left, the
// middle and the right text. The lists are equally long and ascending.
struct ContextRangeTriple {
  std::vector<platform::TextRange> left;
  std::vector<platform::TextRange> middle;
  std::vector<platform::TextRange> right;
};

// Empty lists when either delta is absent or has no context in common with
// the other.
ContextRangeTriple commonContextRanges(const MergeToolData& mergeToolData);

// The context stretches of one side of one delta in that side's text, the
// lines before the first and after the last hunk included.
std::vector<platform::TextRange> sideContextRanges(const std::vector<RawDeltaLine>& lines,
                                                   const QString& text);

}  // namespace vantry
