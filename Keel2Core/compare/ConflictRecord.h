#pragma once

#include "Utilities/Coding.h"

#include <QString>

namespace vantry {

// The three texts of one conflict. Serialised with the keys "leftString",
// "middleString" and "rightString", all required.
struct ConflictRecord {
  QString leftString;
  QString middleString;
  QString rightString;

  void encode(Encoder& encoder) const;
  static ConflictRecord decode(Decoder& decoder);

  friend bool operator==(const ConflictRecord&, const ConflictRecord&) = default;
};

}  // namespace vantry
