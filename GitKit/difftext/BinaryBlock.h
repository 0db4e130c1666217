#pragma once

#include "GitKit/difftext/SimpleDiffStatusBlock.h"

namespace vantry {

// "binary": the file holds data, not text; or "too large to show": a side
// is larger than the diff reads (Diff::kLargestTextFileSize).
class BinaryBlock : public SimpleDiffStatusBlock {
 public:
  explicit BinaryBlock(bool isTooLarge = false) : m_isTooLarge(isTooLarge) {}
  bool isTooLarge() const { return m_isTooLarge; }
  std::optional<platform::AttributedString> statusText() const override;

 private:
  bool m_isTooLarge;
};

}  // namespace vantry
