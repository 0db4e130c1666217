/*
 * Declares a status block without data of its own; only its text differs.
 */
#pragma once

#include "GitKit/difftext/SimpleDiffStatusBlock.h"

namespace vantry {

// "untracked".
class UntrackedBlock : public SimpleDiffStatusBlock {
 public:
  std::optional<platform::AttributedString> statusText() const override;
};

}  // namespace vantry
