#pragma once

#include "platform/xpc/WireValue.h"

#include <cstdint>
#include <string_view>

namespace xpc {

// Reads a value in wire form in order, for a reader that knows the shape
// it expects and would otherwise look each entry up by its key. Each read
// takes the next value when it has the type asked for (and a dictionary
// the count, a key the text) and answers false, taking nothing, when not.
// Reads only what a view of a checked payload covers, so it never runs
// past its bytes when it keeps to the shape it finds. Valid while the
// object of the view lives.
class WireReader {
 public:
  explicit WireReader(const WireValue& value);

  bool readNull();
  bool readBool(bool& value);
  bool readInt64(std::int64_t& value);
  bool readDouble(double& value);
  // The bytes of a string (UTF-8, without NUL), viewed where they are.
  bool readString(std::string_view& utf8);
  // Begins an array and gives its count; its elements follow.
  bool readArray(std::uint32_t& count);
  // Begins a dictionary of exactly `count` entries; each is a key and its
  // value, in ascending key order.
  bool readDictionary(std::uint32_t count);
  bool readKey(std::string_view key);

 private:
  const std::uint8_t* m_data;
};

}  // namespace xpc
