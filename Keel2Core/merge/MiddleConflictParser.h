#pragma once

#include "GitCore/repository/ConflictMarkers.h"
#include "Keel2Core/merge/DeconstructedConflict.h"

#include <vector>

namespace vantry {

// The pre-merged text cut into non-conflict stretches and complete conflict
// blocks (their left and right parts; marker lines and the base section
// belong to no component). An incomplete block stays text.
std::vector<DeconstructedConflict::Component> middleComponents(const QString& text,
                                                               const ConflictMarkers& conflictMarkers);

// Appends `slice` as non-conflict text, joined to a non-conflict component
// that ends the list.
void appendNonConflict(const TextSlice& slice, std::vector<DeconstructedConflict::Component>& components);

}  // namespace vantry
