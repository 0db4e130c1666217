#pragma once

#include "GitCore/diff/DiffContext.h"

#include <optional>

namespace vantry {

// Anything that shows a diff and knows its kind (workspace, stash, commit,
// stash builder); none while it shows nothing.
class HasDiffContext {
 public:
  virtual ~HasDiffContext() = default;

  virtual std::optional<DiffContext> diffContext() const = 0;
};

}  // namespace vantry
