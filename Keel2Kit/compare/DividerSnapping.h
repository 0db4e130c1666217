#pragma once

#include <optional>

namespace vantry::dividerSnapping {

// Where the strip `handle` (0 left of the second pane, 1 left of the third)
// ends up when dragged to `proposed`: onto the place where all `paneCount`
// panes are equally wide when it comes within 20 pixels of it, else where
// it was dragged. `splitWidth` is the whole split view's, `stripWidth` one
// strip's.
int snappedHandlePosition(int handle, int proposed, int paneCount, int splitWidth, int stripWidth);

// Where the strip between two panes moves to after a resize or before the
// view first shows: the centre, when the left pane is within 40 pixels of
// it (or always with `force`); none leaves a strip the user moved further.
std::optional<int> centredTwoPaneHandle(int splitWidth, int stripWidth, int leftPaneWidth, bool force);

}  // namespace vantry::dividerSnapping
