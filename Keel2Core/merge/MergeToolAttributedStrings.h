#pragma once

#include "Keel2Core/compare/Keel2AttributedStringsProvider.h"

#include <cstdint>
#include <memory>

namespace vantry {

// The result of a three-way merge: three texts with the same segment runs in
// the same order, and the facts the panes and the save path need. Copies
// share the texts, which are never changed after the merge.
struct MergeToolAttributedStrings final : Keel2AttributedStringsProvider {
  SharedAttributedString left = std::make_shared<const platform::AttributedString>();
  SharedAttributedString middle = std::make_shared<const platform::AttributedString>();
  SharedAttributedString right = std::make_shared<const platform::AttributedString>();
  std::int64_t conflicts = 0;
  bool middleContent = true;
  bool prexisitingConflictMarkers = false;
  Encoding encoding = Encoding::utf8();
  // A component of the left or right row lies out of place.
  bool hasOutOfPlaceConflict = false;

  SharedAttributedString leftAttributedString() const override { return left; }
  SharedAttributedString middleAttributedString() const override { return middle; }
  SharedAttributedString rightAttributedString() const override { return right; }
  std::int64_t conflictCount() const override { return conflicts; }
  bool hasMiddleContent() const override { return middleContent; }
  bool hasPrexisitingConflictMarkers() const override { return prexisitingConflictMarkers; }
  Encoding outputEncoding() const override { return encoding; }
};

}  // namespace vantry
