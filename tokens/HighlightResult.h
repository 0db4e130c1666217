#pragma once

#include "tokens/TokenAndRange.h"

#include <QString>

#include <cstddef>
#include <vector>

namespace vantry {

// The outcome of one lexer run: the lexer's display name and its runs in
// the order the lexer produced them. Runs of types without a kind are
// absent, so the runs need not cover the text.
struct HighlightResult {
  QString lexerName;
  std::vector<TokenAndRange> tokens;

  friend bool operator==(const HighlightResult&, const HighlightResult&) = default;

  void encode(Encoder& encoder) const;
  static HighlightResult decode(Decoder& decoder);
};

std::size_t qHash(const HighlightResult& result, std::size_t seed = 0);

}  // namespace vantry
