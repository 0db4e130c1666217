#include "GitCore/git/LibGitInitialisation.h"
#include "platform/xpc/ServiceMain.h"
#include "services/commit-diff/ServiceDelegate.h"

#include <malloc.h>

namespace {

// Every request builds and frees lists of thousands of deltas and frames of
// megabytes. With the allocator's default thresholds those go back to the
// system after each answer, and the next request pays for faulting them in
// again; up to this much freed memory is kept for reuse instead.
constexpr int kRetainedFreeBytes = 64 * 1024 * 1024;
// Blocks under this size come from the heap that is kept, not from maps of
// their own (the allocator's ceiling for the threshold).
constexpr int kOwnMapBytes = 32 * 1024 * 1024;

}  // namespace

int main(int argc, char** argv) {
  mallopt(M_TRIM_THRESHOLD, kRetainedFreeBytes);
  mallopt(M_MMAP_THRESHOLD, kOwnMapBytes);
  // libgit2 stays initialised for the life of the process.
  return xpc::serviceMain<vantry::ServiceDelegate>(argc, argv, [] { vantry::initialiseLibGit(); });
}
