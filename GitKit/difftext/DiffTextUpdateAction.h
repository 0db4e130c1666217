#pragma once

#include "GitCore/diff/Delta.h"
#include "GitKit/difftext/CookedDelta.h"

#include <optional>
#include <variant>

namespace vantry {

// One change of the diff text, applied on the main thread.
struct DiffTextUpdateAction {
  // The text goes after `after`'s, or at the front without one.
  struct Insert {
    CookedDelta cooked;
    std::optional<Delta> after;
  };
  struct Delete {
    Delta delta;
  };
  struct Replace {
    Delta old;
    CookedDelta replacement;
  };
  std::variant<Insert, Delete, Replace> change;
};

}  // namespace vantry
