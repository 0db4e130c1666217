#include "Keel2Core/compare/ConflictRecord.h"

namespace vantry {

void ConflictRecord::encode(Encoder& encoder) const {
  auto container = encoder.container();
  container->encode(leftString, "leftString");
  container->encode(middleString, "middleString");
  container->encode(rightString, "rightString");
}

ConflictRecord ConflictRecord::decode(Decoder& decoder) {
  auto container = decoder.container();
  ConflictRecord record;
  record.leftString = container->decode<QString>("leftString");
  record.middleString = container->decode<QString>("middleString");
  record.rightString = container->decode<QString>("rightString");
  return record;
}

}  // namespace vantry
