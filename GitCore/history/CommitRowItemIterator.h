#pragma once

#include "GitCore/history/CommitRowItem.h"

#include <memory>

namespace vantry {

// A source of history rows read one at a time, by one caller at a time;
// null at the end. Reading may block on libgit2: call it off the main
// thread.
class CommitRowItemIterator {
 public:
  virtual ~CommitRowItemIterator() = default;
  virtual std::shared_ptr<CommitRowItem> next() = 0;
};

}  // namespace vantry
