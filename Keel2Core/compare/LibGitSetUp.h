#pragma once

namespace vantry {

// Sets libgit2 up on the engines' first use and keeps it so until the
// process ends. A compare or merge makes several buffer diffs in short
// scopes; each set-up from nothing reloads the TLS certificates, which for
// a whole merge took longer than the merge itself. Never torn down, as the
// services keep it, so that no exit-time destructor races a worker.
void keepLibGitSetUp();

}  // namespace vantry
