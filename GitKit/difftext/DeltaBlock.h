#pragma once

#include "GitCore/diff/Delta.h"
#include "platform/TextBlock.h"

namespace vantry {

// The text block of a region that belongs to one delta (its header row, a
// hunk marker, its truncation notice). The views laid over the region get
// the delta from here.
class DeltaBlock : public platform::TextBlock {
 public:
  // Either kind of delta: the block needs only what both have.
  explicit DeltaBlock(AnyLiteDelta delta);

  const LiteDelta& delta() const;
  const AnyLiteDelta& anyDelta() const { return m_delta; }

 private:
  AnyLiteDelta m_delta;
};

}  // namespace vantry
