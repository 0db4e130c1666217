#pragma once

#include "Utilities/Coding.h"

#include <QString>

namespace vantry {

// The kind of a block of a comparison. The ordinal values are stored.
enum class SegmentType {
  context = 0,       // the same on all sides
  insertion = 1,     // only on the newer (right) side
  removal = 2,       // only on the older (left) side
  conflict = 3,      // a merge conflict
  modification = 4,  // a removal and an insertion paired
  unmatched = 5,     // a merge block not matched to the other texts
};

// The case name: "context", "insertion", ...
QString segmentTypeName(SegmentType type);

// Written as a keyed object with the one key of the case's name holding an
// empty keyed object ({"removal": {}}). Reading fails with a type mismatch,
// "Invalid number of keys found, expected one.", unless exactly one case name
// is among the keys.
template <>
struct Coding<SegmentType> {
  static void encode(const SegmentType& type, Encoder& encoder);
  static SegmentType decode(Decoder& decoder);
};

}  // namespace vantry
