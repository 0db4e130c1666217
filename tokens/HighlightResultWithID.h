#pragma once

#include "tokens/HighlightResult.h"

#include <QString>

namespace vantry {

// A result tagged with the id of the request it answers.
struct HighlightResultWithID {
  QString id;
  HighlightResult result;

  friend bool operator==(const HighlightResultWithID&, const HighlightResultWithID&) = default;

  void encode(Encoder& encoder) const;
  static HighlightResultWithID decode(Decoder& decoder);
};

}  // namespace vantry
