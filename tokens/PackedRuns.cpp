/*
 * Packs each run into a head byte, followed by varints for the fields that do not fit, and unpacks
 * it again. Writer and reader both track the previous run's end, so runs can only be read from the
 * first one on, and the varints in the order written: distance, length, kind.
 */
#include "tokens/PackedRuns.h"

#include "platform/Varint.h"

namespace vantry {

using platform::appendVarint;
using platform::readVarint;
using platform::unzigzag;
using platform::zigzag;

namespace {

constexpr std::uint64_t kDistanceEscape = 3;
constexpr std::uint64_t kLengthEscape = 0;
constexpr std::uint64_t kKindEscape = 7;
constexpr std::uint64_t kLongestDirectLength = 7;

}  // namespace

void PackedRuns::append(std::uint64_t start, std::uint64_t length, std::uint64_t kind) {
  // A start before the last end wraps to a huge distance, which takes the escape.
  const std::uint64_t distance = start - m_lastEnd;
  const std::uint64_t distanceField = distance < kDistanceEscape ? distance : kDistanceEscape;
  const std::uint64_t lengthField =
      length != kLengthEscape && length <= kLongestDirectLength ? length : kLengthEscape;
  const std::uint64_t kindField = kind < kKindEscape ? kind : kKindEscape;
  // After a run ending at 10, start 11, length 5 and kind 2 give 64 + 40 + 2 = 106.
  m_bytes.push_back(std::uint8_t(distanceField << 6 | lengthField << 3 | kindField));
  if (distanceField == kDistanceEscape) appendVarint(m_bytes, zigzag(distance));
  if (lengthField == kLengthEscape) appendVarint(m_bytes, zigzag(length));
  if (kindField == kKindEscape) appendVarint(m_bytes, kind);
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
