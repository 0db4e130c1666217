/*
 * Encodes and decodes a result with its id through one shared field table.
 */
#include "tokens/HighlightResultWithID.h"

namespace vantry {

namespace {

// HighlightReply::readShaped compares these key names literally and answers false for others.
constexpr auto kHighlightResultWithIDFields = std::tuple{
    requiredField("id", &HighlightResultWithID::id),
    requiredField("result", &HighlightResultWithID::result),
};

}  // namespace

void HighlightResultWithID::encode(Encoder& encoder) const {
  encodeFields(encoder, *this, kHighlightResultWithIDFields);
}

HighlightResultWithID HighlightResultWithID::decode(Decoder& decoder) {
  return decodeFields<HighlightResultWithID>(decoder, kHighlightResultWithIDFields);
}

}  // namespace vantry
