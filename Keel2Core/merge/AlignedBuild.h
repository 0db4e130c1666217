#pragma once

#include "GitCore/repository/ConflictMarkers.h"
#include "Keel2Core/compare/AttributedStringTriple.h"
#include "Keel2Core/merge/MergeToolData.h"
#include "Keel2Core/merge/TextSlice.h"

#include <functional>
#include <optional>

namespace vantry {

// How the aligned build turns one stretch between context into three texts:
// left, middle, right, the file's markers and whether to refine; nothing when
// the stretch cannot be aligned.
using AlignedRegionMerge = std::function<std::optional<AttributedStringTriple>(
    const TextSlice&, const TextSlice&, const TextSlice&, const ConflictMarkers&, bool)>;

// The three aligned texts of a merge built from its two line deltas: what
// neither delta touches lines up as context, every stretch between goes
// through the region merge without refinement. Nothing without common text.
std::optional<AttributedStringTriple> buildAlignedStrings(const MergeToolData& mergeToolData);
// The same with `regionMerge` in place of the region merge.
std::optional<AttributedStringTriple> buildAlignedStrings(const MergeToolData& mergeToolData,
                                                          const AlignedRegionMerge& regionMerge);

// The region merge's triple of three texts, or the aligned build of the same
// texts when its longest unmatched middle run is strictly shorter.
AttributedStringTriple preferAlignedBuild(const AttributedStringTriple& regionMerge, const TextSlice& left,
                                          const TextSlice& middle, const TextSlice& right,
                                          const ConflictMarkers& conflictMarkers);
// The same with `alignedBuildRegionMerge` in place of the region merge inside
// the aligned build.
AttributedStringTriple preferAlignedBuild(const AttributedStringTriple& regionMerge, const TextSlice& left,
                                          const TextSlice& middle, const TextSlice& right,
                                          const ConflictMarkers& conflictMarkers,
                                          const AlignedRegionMerge& alignedBuildRegionMerge);

}  // namespace vantry
