#pragma once

#include "Keel2Core/compare/Keel2AttributedStringsProvider.h"
#include "Keel2Core/compare/Panes.h"
#include "Keel2Core/merge/ConflictMarkerScan.h"
#include "Keel2Core/merge/MergeSideFiles.h"

namespace vantry {

// The result of a three-way merge: three texts with the same segment runs in
// the same order, and the facts the panes and the save path need. Copies
// share the texts, which are never changed after the merge.
struct MergeToolAttributedStrings final : StoredAttributedStrings {
  MergeToolAttributedStrings() { middleContent = true; }

  // A component of the left or right row lies out of place.
  bool hasOutOfPlaceConflict = false;
  // Whether each text ended its last line before the merge ended it for
  // the panes (every pane ends in a line end); the middle as git wrote it.
  MergePaneArray<bool> endsWithNewline{{true, true, true}};
  // What an unresolved conflict is written back with.
  ConflictMarkers conflictMarkers = ConflictMarkers::defaultMarkers();
  ConflictLabels conflictLabels;
  // The stages of the conflicted path, as the input had them.
  MergeSideFiles sideFiles;
};

}  // namespace vantry
