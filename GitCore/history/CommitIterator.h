#pragma once

#include "GitCore/git/Commit.h"

#include <optional>

namespace vantry {

// A source of commits read one at a time, by one caller at a time; none at
// the end. Reading may block on libgit2: call it off the main thread.
class CommitIterator {
 public:
  virtual ~CommitIterator() = default;
  virtual std::optional<Commit> next() = 0;
};

}  // namespace vantry
