#pragma once

#include "GitCore/diff/Delta.h"
#include "GitCore/diff/LiteDelta.h"
#include "platform/TextBlock.h"

#include <memory>

namespace vantry {

// The text block of a region that belongs to one delta (its header row, a
// hunk marker, its truncation notice). The views laid over the region get
// the delta from here. The blocks of one built text share one delta, of
// either kind (a `Delta` or a `DeltaLite`): the block needs only what both
// have.
class DeltaBlock : public platform::TextBlock {
 public:
  explicit DeltaBlock(std::shared_ptr<const LiteDelta> delta);
  explicit DeltaBlock(std::shared_ptr<const Delta> delta);

  const LiteDelta& delta() const { return *m_delta; }
  // The delta with its patch; null for a block made of a lite delta.
  const Delta* wholeDelta() const { return m_wholeDelta.get(); }

 private:
  std::shared_ptr<const LiteDelta> m_delta;
  std::shared_ptr<const Delta> m_wholeDelta;
};

}  // namespace vantry
