#include "Keel2Core/compare/LibGitSetUp.h"

#include <git2.h>

namespace vantry {

// One initialisation that is never matched by a shutdown; a static counter
// rather than a leaked scope object, which the leak check would report.
void keepLibGitSetUp() { [[maybe_unused]] static const int kInitialisations = git_libgit2_init(); }

}  // namespace vantry
