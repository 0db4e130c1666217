#pragma once

#include <cstdint>

namespace platform {

// Unsigned numbers of seven bits a byte, low bits first; the top bit of a
// byte says another follows. Small numbers, the most common in packed rows
// and runs, take one byte; the largest takes ten. `out`: any container of
// bytes with push_back.
template <class Bytes>
void appendVarint(Bytes& out, std::uint64_t value) {
  for (; value >= 0x80; value >>= 7) out.push_back(std::uint8_t(value | 0x80));
  out.push_back(std::uint8_t(value));
}

// Reads one number at `at`, an iterator over bytes or a pointer to them,
// and moves `at` past it. The caller knows the bytes hold one: nothing
// checks where they end.
template <class Iterator>
std::uint64_t readVarint(Iterator& at) {
  std::uint64_t value = 0;
  for (int shift = 0;; shift += 7) {
    const std::uint8_t byte = *at++;
    value |= std::uint64_t(byte & 0x7F) << shift;
    if (byte < 0x80) return value;
  }
}

// A difference modulo 2^64 as a small number when it is small either way:
// 0, -1, 1, -2, 2... become 0, 1, 2, 3, 4...
inline std::uint64_t zigzag(std::uint64_t value) { return (value << 1) ^ (0 - (value >> 63)); }
inline std::uint64_t unzigzag(std::uint64_t value) { return (value >> 1) ^ (0 - (value & 1)); }

}  // namespace platform
