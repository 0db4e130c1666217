/*
 * Construction sets up libssh2, then libgit2; destruction gives back only libgit2's set-up.
 */
#include "GitCore/git/LibGitScope.h"

#include "GitCore/git/LibGitInitialisation.h"

#include <git2.h>

namespace vantry {

LibGitScope::LibGitScope() { initialiseLibGit(); }

LibGitScope::~LibGitScope() { git_libgit2_shutdown(); }

}  // namespace vantry
