/*
 * Writes and reads a conflict's three texts through one shared field table, so that a key changed
 * there changes for encoding and decoding alike.
 */
#include "Keel2Core/compare/ConflictRecord.h"

namespace vantry {

namespace {

constexpr auto kConflictRecordFields = std::tuple{
    requiredField("leftString", &ConflictRecord::leftString),
    requiredField("middleString", &ConflictRecord::middleString),
    requiredField("rightString", &ConflictRecord::rightString),
};

}  // namespace

void ConflictRecord::encode(Encoder& encoder) const { encodeFields(encoder, *this, kConflictRecordFields); }

ConflictRecord ConflictRecord::decode(Decoder& decoder) {
  return decodeFields<ConflictRecord>(decoder, kConflictRecordFields);
}

}  // namespace vantry
