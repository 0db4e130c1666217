#include "tokens/TokenAndRange.h"

#include <QHashFunctions>

namespace vantry {

void TokenAndRange::encode(Encoder& encoder) const {
  auto container = encoder.container();
  container->encode(token, "token");
  container->encode(startIndex, "startIndex");
  container->encode(length, "length");
}

TokenAndRange TokenAndRange::decode(Decoder& decoder) {
  auto container = decoder.container();
  return {container->decode<Token>("token"), container->decode<qint64>("startIndex"),
          container->decode<qint64>("length")};
}

std::size_t qHash(const TokenAndRange& run, std::size_t seed) {
  return qHashMulti(seed, run.token.hashValue(), run.startIndex, run.length);
}

}  // namespace vantry
