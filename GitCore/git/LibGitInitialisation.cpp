#include "GitCore/git/LibGitInitialisation.h"

#include <git2.h>
#include <libssh2.h>

namespace vantry {

int initialiseLibGit() {
  // Held for good: libssh2 counts its set-ups too, so libgit2's own
  // set-ups and tear-downs nest inside this one and never redo the step.
  [[maybe_unused]] static const int kSshSetUp = libssh2_init(LIBSSH2_INIT_NO_CRYPTO);
  return git_libgit2_init();
}

}  // namespace vantry
