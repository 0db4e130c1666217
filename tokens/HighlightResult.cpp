/*
 * Encodes and decodes a highlight result through one table of keys and members, and hashes it.
 */
#include "tokens/HighlightResult.h"

#include <QHashFunctions>

namespace vantry {

namespace {

constexpr auto kHighlightResultFields = std::tuple{
    requiredField("lexerName", &HighlightResult::lexerName),
    requiredField("tokens", &HighlightResult::tokens),
};

}  // namespace

void HighlightResult::encode(Encoder& encoder) const { encodeFields(encoder, *this, kHighlightResultFields); }

HighlightResult HighlightResult::decode(Decoder& decoder) {
  return decodeFields<HighlightResult>(decoder, kHighlightResultFields);
}

std::size_t qHash(const HighlightResult& result, std::size_t seed) {
  seed = qHash(result.lexerName, seed);
  // Each run's hash is seeded with the one before, so the order of runs counts, as in operator==.
  for (const TokenAndRange& run : result.tokens) seed = qHash(run, seed);
  return seed;
}

}  // namespace vantry
