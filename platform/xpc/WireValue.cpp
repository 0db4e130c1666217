/*
 * Views one value inside a received payload: a position in its bytes and a pointer to the node's
 * shared payload, which following() and object() hand on. bits(), bytes() and count() read at
 * fixed offsets without testing the tag, so the caller has to know the type first. The view
 * doesn't own the payload, so the object it came from must outlive it.
 */
#include "platform/xpc/WireValue.h"

#include "platform/xpc/ObjectNode.h"
#include "platform/xpc/Wire.h"
#include "platform/xpc/WireFormat.h"

#include <bit>

namespace xpc {

std::optional<WireValue> WireValue::of(const Object& object) {
  if (!object.m_node || object.m_node->receivedBytes().empty()) return std::nullopt;
  const Object::Node& node = *object.m_node;
  return WireValue(&node.received, reinterpret_cast<const std::uint8_t*>(node.received->payload.constData()) +
                                       node.receivedBegin);
}

Type WireValue::type() const {
  switch (*m_data) {
    case wire::kNull:
      return Type::null;
    case wire::kFalse:
    case wire::kTrue:
      return Type::boolean;
    case wire::kInt64:
      return Type::int64;
    case wire::kUInt64:
      return Type::uint64;
    case wire::kDouble:
      return Type::doubleValue;
    case wire::kString:
      return Type::string;
    case wire::kData:
      return Type::data;
    case wire::kArray:
      return Type::array;
    // The payload was checked when received, so just the dictionary's tag is left.
    default:
      return Type::dictionary;
  }
}

bool WireValue::boolValue() const { return *m_data == wire::kTrue; }

std::uint32_t WireValue::lengthAt(const std::uint8_t* data) { return wire::readU32(data); }

std::uint64_t WireValue::bits() const { return wire::readU64(m_data + 1); }

double WireValue::doubleValue() const { return std::bit_cast<double>(bits()); }

// The string "abc" is 06 03 00 00 00 61 62 63: the length 3 at offset 1, the text from offset 5.
std::string_view WireValue::bytes() const {
  return std::string_view(reinterpret_cast<const char*>(m_data + 5), wire::readU32(m_data + 1));
}

std::uint32_t WireValue::count() const { return wire::readU32(m_data + 1); }

// Doesn't know where its container ends, so the caller counts. In a dictionary, what follows a
// value is the next key's length, not a tag.
WireValue WireValue::following() const {
  return WireValue(m_payload, Wire::skipReceived(**m_payload, m_data));
}

std::string_view WireValue::encoded() const {
  const std::uint8_t* const end = Wire::skipReceived(**m_payload, m_data);
  return std::string_view(reinterpret_cast<const char*>(m_data), static_cast<std::size_t>(end - m_data));
}

Object WireValue::object() const {
  const std::uint8_t* cursor = m_data;
  // The nesting below is not known here; a bound that is too high only
  // makes encoding the value again walk it.
  return Wire::receivedObject(*m_payload, cursor, Wire::kMaxDepth);
}

}  // namespace xpc
