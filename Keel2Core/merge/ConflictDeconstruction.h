#pragma once

#include "Keel2Core/merge/DeconstructedConflict.h"
#include "Keel2Core/merge/MergeToolData.h"

#include <vector>

namespace vantry {

// The merge input cut into three equally long rows of components: row k is
// the same place in the left, middle and right text. A side component that
// does not hold the conflict's text for that side is replaced by that text,
// out of place.
DeconstructedConflict deconstructConflicts(const MergeToolData& mergeToolData);

// A side text as the rows cut it: ending with a line feed (an empty text is
// one line feed). A middle that is one conflict block keeps its sides whole.
QString sideTextAsCut(const QString& text);

// Gives the side lists the middle list's kind of component at both ends.
void padConflictEnds(std::vector<DeconstructedConflict::Component>& left,
                     const std::vector<DeconstructedConflict::Component>& middle,
                     std::vector<DeconstructedConflict::Component>& right);

}  // namespace vantry
