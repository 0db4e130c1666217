#pragma once

#include "GitKit/difftext/DeltaBlock.h"

namespace vantry {

// The notice row of a delta whose patch was cut short; its view is laid
// over it. 100 points wide, 30 high, with 10 points of padding.
class TruncatedBlock : public DeltaBlock {
 public:
  explicit TruncatedBlock(std::shared_ptr<const LiteDelta> delta);
  // Keeps the whole delta, for the request of its whole patch.
  explicit TruncatedBlock(std::shared_ptr<const Delta> delta);

 private:
  void setGeometry();
};

}  // namespace vantry
