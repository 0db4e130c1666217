#pragma once

namespace vantry {

// Registers every window the kit's documents show: the difftool window, the
// git mergetool window and the repository window, and the changed-files
// list of their commit inspectors. The application calls it once at start, before
// any document opens. Main thread.
void registerKeel2Windows();

}  // namespace vantry
