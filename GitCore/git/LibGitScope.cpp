#include "GitCore/git/LibGitScope.h"

#include <git2.h>

namespace vantry {

LibGitScope::LibGitScope() { git_libgit2_init(); }

LibGitScope::~LibGitScope() { git_libgit2_shutdown(); }

}  // namespace vantry
