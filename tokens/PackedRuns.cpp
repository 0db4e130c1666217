#include "tokens/PackedRuns.h"

namespace vantry {

namespace {

constexpr std::uint64_t kDistanceEscape = 3;
constexpr std::uint64_t kLengthEscape = 0;
constexpr std::uint64_t kKindEscape = 7;
constexpr std::uint64_t kLongestDirectLength = 7;

// Unsigned numbers of 7 bits a byte, low bits first; the top bit of a byte
// says another follows.
void writeVarint(std::vector<std::uint8_t>& out, std::uint64_t value) {
  for (; value >= 0x80; value >>= 7) out.push_back(std::uint8_t(value | 0x80));
  out.push_back(std::uint8_t(value));
}

std::uint64_t readVarint(const std::uint8_t*& at) {
  std::uint64_t value = 0;
  for (int shift = 0;; shift += 7) {
    const std::uint8_t byte = *at++;
    value |= std::uint64_t(byte & 0x7F) << shift;
    if (byte < 0x80) return value;
  }
}

// A difference modulo 2^64 as a small number when it is small either way.
std::uint64_t zigzag(std::uint64_t value) { return (value << 1) ^ (0 - (value >> 63)); }
std::uint64_t unzigzag(std::uint64_t value) { return (value >> 1) ^ (0 - (value & 1)); }

}  // namespace

void PackedRuns::append(std::uint64_t start, std::uint64_t length, std::uint64_t kind) {
  const std::uint64_t distance = start - m_lastEnd;
  const std::uint64_t distanceField = distance < kDistanceEscape ? distance : kDistanceEscape;
  const std::uint64_t lengthField =
      length != kLengthEscape && length <= kLongestDirectLength ? length : kLengthEscape;
  const std::uint64_t kindField = kind < kKindEscape ? kind : kKindEscape;
  m_bytes.push_back(std::uint8_t(distanceField << 6 | lengthField << 3 | kindField));
  if (distanceField == kDistanceEscape) writeVarint(m_bytes, zigzag(distance));
  if (lengthField == kLengthEscape) writeVarint(m_bytes, zigzag(length));
  if (kindField == kKindEscape) writeVarint(m_bytes, kind);
  m_lastEnd = start + length;
}

void PackedRuns::Reader::next(std::uint64_t& start, std::uint64_t& length, std::uint64_t& kind) {
  const std::uint8_t head = *m_at++;
  const std::uint64_t distanceField = head >> 6;
  const std::uint64_t lengthField = (head >> 3) & 7;
  const std::uint64_t kindField = head & 7;
  start = m_lastEnd + (distanceField == kDistanceEscape ? unzigzag(readVarint(m_at)) : distanceField);
  length = lengthField == kLengthEscape ? unzigzag(readVarint(m_at)) : lengthField;
  kind = kindField == kKindEscape ? readVarint(m_at) : kindField;
  m_lastEnd = start + length;
}

}  // namespace vantry
