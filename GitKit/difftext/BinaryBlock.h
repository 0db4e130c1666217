#pragma once

#include "GitKit/difftext/SimpleDiffStatusBlock.h"

namespace vantry {

// "binary": the file holds data, not text.
class BinaryBlock : public SimpleDiffStatusBlock {
 public:
  std::optional<platform::AttributedString> statusText() const override;
};

}  // namespace vantry
