#pragma once

#include "GitCore/diff/Delta.h"
#include "GitKit/difftext/DeltaRichText.h"

namespace vantry {

// A delta with its built text.
struct CookedDelta {
  Delta delta;
  DeltaRichText richText;
};

}  // namespace vantry
