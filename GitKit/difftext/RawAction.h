#pragma once

#include "GitCore/diff/Delta.h"

#include <cstddef>
#include <optional>
#include <variant>
#include <vector>

namespace vantry {

// The most deltas the diff text shows: an update inserts no delta past it.
inline constexpr std::size_t kMaxRepresentedDeltas = 500;

// One step from the deltas the diff text shows to the ones it must show,
// before the new deltas' texts are built. The deltas a step only looks for
// (`after`, `old`, a deleted one) are without their lines: finding a
// delta's text and its place in the list reads none of them.
struct RawAction {
  // The new delta goes after `after`, or at the front without one.
  struct Insert {
    Delta delta;
    std::optional<Delta> after;
  };
  struct Delete {
    Delta delta;
  };
  // The shown `old` gives way to `replacement`, a version of the same file.
  struct Replace {
    Delta old;
    Delta replacement;
  };
  std::variant<Insert, Delete, Replace> change;
};

// The steps that turn the text showing `old` into one showing `fresh`, both
// in display order, in the order they are applied: every deletion first (in
// the order of `old`), then replacements and insertions in the order of
// `fresh`, each insertion after the delta listed before it.
//
// A file is followed by its two paths: same paths and different content is
// a replacement in place, a changed path a deletion and an insertion.
// Reordering is not detected: deltas that keep their paths keep their place.
// Of two old deltas with the same paths only the later can be replaced.
//
// Once the text would show kMaxRepresentedDeltas deltas no further delta is
// inserted, but the deltas already shown are still replaced, so a changed
// file never keeps its old diff. Pure; any thread.
std::vector<RawAction> rawActions(const std::vector<Delta>& old, const std::vector<Delta>& fresh);

}  // namespace vantry
