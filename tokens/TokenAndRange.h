#pragma once

#include "tokens/Token.h"

#include <QtGlobal>

#include <cstddef>

namespace vantry {

// One highlighted run. Both numbers count UTF-16 code units of the text
// exactly as it was sent: a CR LF pair, a letter with a combining mark and a
// character outside the Basic Multilingual Plane each count two.
struct TokenAndRange {
  Token token;
  qint64 startIndex = 0;
  qint64 length = 0;

  friend bool operator==(const TokenAndRange&, const TokenAndRange&) = default;

  void encode(Encoder& encoder) const;
  static TokenAndRange decode(Decoder& decoder);
};

std::size_t qHash(const TokenAndRange& run, std::size_t seed = 0);

}  // namespace vantry
