#pragma once

// The wire form's tags and little-endian fields, for the files that write
// and read it (Wire, WireWriter and its inline writers, WireValue); not
// part of the interface.

#include <cstdint>

namespace xpc::wire {

enum Tag : std::uint8_t {
  kNull = 0,
  kFalse = 1,
  kTrue = 2,
  kInt64 = 3,
  kUInt64 = 4,
  kDouble = 5,
  kString = 6,
  kData = 7,
  kArray = 8,
  kDictionary = 9,
};

inline std::uint32_t readU32(const void* at) {
  const auto* data = static_cast<const std::uint8_t*>(at);
  return std::uint32_t(data[0]) | std::uint32_t(data[1]) << 8 | std::uint32_t(data[2]) << 16 |
         std::uint32_t(data[3]) << 24;
}

inline std::uint64_t readU64(const void* at) {
  const auto* data = static_cast<const std::uint8_t*>(at);
  return std::uint64_t(readU32(data)) | std::uint64_t(readU32(data + 4)) << 32;
}

inline void writeU32(void* at, std::uint32_t value) {
  auto* out = static_cast<std::uint8_t*>(at);
  for (int i = 0; i < 4; ++i) out[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

inline void writeU64(void* at, std::uint64_t value) {
  writeU32(at, static_cast<std::uint32_t>(value));
  writeU32(static_cast<std::uint8_t*>(at) + 4, static_cast<std::uint32_t>(value >> 32));
}

}  // namespace xpc::wire
