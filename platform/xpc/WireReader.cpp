/*
 * Walks an already checked payload with one bare cursor, taken from a WireValue. Each read first
 * compares the tag or key at the cursor and moves past it only on a match, so after a false the
 * caller can try another read at the same place. No end is kept: counting the elements and
 * stopping after the last is up to the caller.
 */
#include "platform/xpc/WireReader.h"

#include "platform/xpc/WireFormat.h"

#include <bit>
#include <cstring>

namespace xpc {

using namespace wire;

WireReader::WireReader(const WireValue& value) : m_data(value.m_data) {}

bool WireReader::readNull() {
  if (*m_data != kNull) return false;
  ++m_data;
  return true;
}

bool WireReader::readBool(bool& value) {
  if (*m_data != kTrue && *m_data != kFalse) return false;
  value = *m_data++ == kTrue;
  return true;
}

bool WireReader::readInt64(std::int64_t& value) {
  if (*m_data != kInt64) return false;
  value = static_cast<std::int64_t>(readU64(m_data + 1));
  m_data += 9;
  return true;
}

bool WireReader::readDouble(double& value) {
  if (*m_data != kDouble) return false;
  value = std::bit_cast<double>(readU64(m_data + 1));
  m_data += 9;
  return true;
}

bool WireReader::readString(std::string_view& utf8) {
  if (*m_data != kString) return false;
  const std::uint32_t length = readU32(m_data + 1);
  utf8 = std::string_view(reinterpret_cast<const char*>(m_data + 5), length);
  m_data += 5 + length;
  return true;
}

bool WireReader::readArray(std::uint32_t& count) {
  if (*m_data != kArray) return false;
  count = readU32(m_data + 1);
  m_data += 5;
  return true;
}

bool WireReader::readDictionary(std::uint32_t count) {
  if (*m_data != kDictionary || readU32(m_data + 1) != count) return false;
  m_data += 5;
  return true;
}

// A key carries no tag, just its length and bytes. Comparing the lengths first keeps memcmp within
// the stored key.
bool WireReader::readKey(std::string_view key) {
  if (readU32(m_data) != key.size() || std::memcmp(m_data + 4, key.data(), key.size()) != 0) return false;
  m_data += 4 + key.size();
  return true;
}

}  // namespace xpc
