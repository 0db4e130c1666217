#include "Keel2Core/compare/LibGitSetUp.h"

#include "GitCore/git/LibGitScope.h"

namespace vantry {

void keepLibGitSetUp() { [[maybe_unused]] static const LibGitScope* const kProcessScope = new LibGitScope; }

}  // namespace vantry
