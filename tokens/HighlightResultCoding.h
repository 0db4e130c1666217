#pragma once

#include "platform/xpc/Object.h"
#include "tokens/HighlightResultWithID.h"

namespace vantry {

// A highlight result's coded form written in one pass as its wire bytes,
// which HighlightReply reads in place. A large file has millions of
// tokens; building their objects first, as the value coder does, held the
// reply two or three times over. The bytes are exactly those of
// `XPCEncoder::encode` of the same result.
class HighlightResultCoding {
 public:
  // The coded result, in wire form.
  static xpc::Object encode(const HighlightResultWithID& result);
};

}  // namespace vantry
