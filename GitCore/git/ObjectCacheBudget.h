#pragma once

#include <sys/types.h>

namespace vantry {

// The byte budget of libgit2's object cache, which one process shares over
// all its repositories. A process with a budget of its own (a service) sets
// it, before or after its first repository is opened; the opening of a
// repository then applies the application's default only where no process
// budget was set.
class ObjectCacheBudget {
 public:
  static void set(ssize_t bytes);
  static void applyDefault(ssize_t bytes);
};

}  // namespace vantry
