#pragma once

#include "GitKit/difftext/DeltaBlock.h"

#include <utility>

namespace vantry {

// The row of a conflicted file. Built texts hold none yet, so their index
// of conflict rows stays empty; the kind exists for that index.
class ConflictBlock : public DeltaBlock {
 public:
  explicit ConflictBlock(std::shared_ptr<const LiteDelta> delta) : DeltaBlock(std::move(delta)) {}
};

}  // namespace vantry
