#include "tokens/HighlightResult.h"

#include <QHashFunctions>

namespace vantry {

void HighlightResult::encode(Encoder& encoder) const {
  auto container = encoder.container();
  container->encode(lexerName, "lexerName");
  container->encode(tokens, "tokens");
}

HighlightResult HighlightResult::decode(Decoder& decoder) {
  auto container = decoder.container();
  return {container->decode<QString>("lexerName"), container->decode<std::vector<TokenAndRange>>("tokens")};
}

std::size_t qHash(const HighlightResult& result, std::size_t seed) {
  seed = qHash(result.lexerName, seed);
  for (const TokenAndRange& run : result.tokens) seed = qHash(run, seed);
  return seed;
}

}  // namespace vantry
