#pragma once

#include "GitCore/diff/Delta.h"
#include "GitKit/difftext/SimpleDiffStatusBlock.h"

#include <memory>

namespace vantry {

// "mode changed: 100644 → 100755".
class ModeChangeBlock : public SimpleDiffStatusBlock {
 public:
  explicit ModeChangeBlock(std::shared_ptr<const Delta> delta);

  const Delta& delta() const { return *m_delta; }

  // None when a side or a side's mode (0 or less) is missing.
  std::optional<platform::AttributedString> statusText() const override;

  // Whether a delta's modes changed: both sides there, both modes known,
  // and different.
  static bool hasModeChange(const LiteDelta& delta);

 private:
  std::shared_ptr<const Delta> m_delta;
};

}  // namespace vantry
