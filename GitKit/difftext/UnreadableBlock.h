#pragma once

#include "GitKit/difftext/SimpleDiffStatusBlock.h"

namespace vantry {

// "unreadable".
class UnreadableBlock : public SimpleDiffStatusBlock {
 public:
  std::optional<platform::AttributedString> statusText() const override;
};

}  // namespace vantry
