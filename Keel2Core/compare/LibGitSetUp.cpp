#include "Keel2Core/compare/LibGitSetUp.h"

#include "GitCore/git/LibGitInitialisation.h"

namespace vantry {

// One initialisation that is never matched by a shutdown; a static counter
// rather than a leaked scope object, which the leak check would report.
void keepLibGitSetUp() { [[maybe_unused]] static const int kInitialisations = initialiseLibGit(); }

}  // namespace vantry
