#pragma once

#include "GitCore/repository/ConflictMarkers.h"
#include "Keel2Core/compare/AttributedStringTriple.h"
#include "Keel2Core/merge/TextSlice.h"

#include <optional>

namespace vantry {

// Three aligned texts for one stretch of a merge between context or
// conflicts; nothing when the stretch cannot be aligned. `alignmentOption`
// asks for the refinement of the triples that stay unmatched.
std::optional<AttributedStringTriple> mergeRegion(const TextSlice& left, const TextSlice& middle,
                                                  const TextSlice& right,
                                                  const ConflictMarkers& conflictMarkers,
                                                  bool alignmentOption);

}  // namespace vantry
