#include "platform/xpc/ServiceMain.h"
#include "services/highlighting/ServiceDelegate.h"

#include <malloc.h>

namespace {

// A request's text, its frame, its runs and the interpreter's string of it
// are each megabytes, had once. Blocks of this size or more get maps of
// their own, handed back as they are freed and absent from every lexer
// worker but the one that reads them; with the allocator's sliding
// threshold they would come from the heap after the first large free, and
// stay there.
constexpr int kOwnMapBytes = 128 * 1024;

}  // namespace

int main(int argc, char** argv) {
  mallopt(M_MMAP_THRESHOLD, kOwnMapBytes);
  return xpc::serviceMain<vantry::ServiceDelegate>(argc, argv);
}
