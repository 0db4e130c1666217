#pragma once

#include "Keel2Core/compare/Panes.h"

namespace vantry {

// The merge pane that shows a side of the comparison: the outer panes.
constexpr MergePane mergePane(Side side) { return side == Side::left ? MergePane::left : MergePane::right; }

// The other side.
constexpr Side opposite(Side side) { return side == Side::left ? Side::right : Side::left; }

}  // namespace vantry
