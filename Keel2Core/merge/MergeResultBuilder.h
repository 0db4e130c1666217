#pragma once

#include "Keel2Core/compare/AttributedStringTriple.h"
#include "Keel2Core/merge/DeconstructedConflict.h"
#include "Keel2Core/merge/MergeToolAttributedStrings.h"
#include "Keel2Core/merge/MergeToolData.h"
#include "Keel2Core/merge/TextSlice.h"

#include <functional>
#include <optional>

namespace vantry {

// Three aligned texts for the left, middle and right text of one region, or
// nothing when the region cannot be merged.
using BuilderRegionMerge = std::function<std::optional<AttributedStringTriple>(
    const TextSlice& left, const TextSlice& middle, const TextSlice& right)>;

// The three aligned panes of a merge input with its conflict count and flags.
// Synchronous; run it on a worker thread. When the calling task is
// cancelled it stops between rows and gives empty panes, which the entry
// points drop.
MergeToolAttributedStrings buildMergeToolAttributedStrings(const MergeToolData& mergeToolData);

// The same over rows already cut from the input, with `regionMerge` merging
// each region. The rows need not line up: a missing component counts as an
// empty one of the row's kind, and no pane loses text to a row that cannot
// be merged; such a row shows each text as an unmatched run. Rows handed
// over (moved) are let go before the panes are joined.
MergeToolAttributedStrings buildMergeToolAttributedStrings(const MergeToolData& mergeToolData,
                                                           DeconstructedConflict rows,
                                                           const BuilderRegionMerge& regionMerge);

}  // namespace vantry
