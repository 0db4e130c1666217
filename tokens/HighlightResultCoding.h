#pragma once

#include "platform/xpc/Object.h"
#include "tokens/HighlightResultWithID.h"

#include <optional>

namespace vantry {

// A highlight result's coded form written and read in one pass over its
// wire bytes. A large file has millions of tokens; building their objects
// first, as the value coder does, held the reply two or three times over.
// The bytes are exactly those of `XPCEncoder::encode` of the same result.
class HighlightResultCoding {
 public:
  // The coded result, in wire form.
  static xpc::Object encode(const HighlightResultWithID& result);
  // The result of a coded form still in wire form; none when it is not in
  // wire form or not exactly the shape `encode` writes, for the caller to
  // take the value coder, which reports what is wrong.
  static std::optional<HighlightResultWithID> decode(const xpc::Object& coded);
};

}  // namespace vantry
