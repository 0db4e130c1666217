#include "tokens/HighlightResultWithID.h"

namespace vantry {

void HighlightResultWithID::encode(Encoder& encoder) const {
  auto container = encoder.container();
  container->encode(id, "id");
  container->encode(result, "result");
}

HighlightResultWithID HighlightResultWithID::decode(Decoder& decoder) {
  auto container = decoder.container();
  return {container->decode<QString>("id"), container->decode<HighlightResult>("result")};
}

}  // namespace vantry
