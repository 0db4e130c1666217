#pragma once

#include "Keel2Core/compare/Keel2AttributedStringsProvider.h"

namespace vantry {

// The result of a three-way merge: three texts with the same segment runs in
// the same order, and the facts the panes and the save path need. Copies
// share the texts, which are never changed after the merge.
struct MergeToolAttributedStrings final : StoredAttributedStrings {
  MergeToolAttributedStrings() { middleContent = true; }

  // A component of the left or right row lies out of place.
  bool hasOutOfPlaceConflict = false;
};

}  // namespace vantry
