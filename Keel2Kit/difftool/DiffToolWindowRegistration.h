#pragma once

namespace vantry {

// Lets the revision-diff and difftool documents make the difftool window.
// Main thread, before any such document is shown.
void registerDiffToolWindows();

}  // namespace vantry
