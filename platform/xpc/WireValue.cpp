#include "platform/xpc/WireValue.h"

#include "platform/xpc/ObjectNode.h"
#include "platform/xpc/Wire.h"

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
    case 0:
      return Type::null;
    case 1:
    case 2:
      return Type::boolean;
    case 3:
      return Type::int64;
    case 4:
      return Type::uint64;
    case 5:
      return Type::doubleValue;
    case 6:
      return Type::string;
    case 7:
      return Type::data;
    case 8:
      return Type::array;
    default:
      return Type::dictionary;
  }
}

std::uint64_t WireValue::bits() const {
  return std::uint64_t(u32(m_data + 1)) | std::uint64_t(u32(m_data + 5)) << 32;
}

double WireValue::doubleValue() const { return std::bit_cast<double>(bits()); }

std::string_view WireValue::bytes() const {
  return std::string_view(reinterpret_cast<const char*>(m_data + 5), u32(m_data + 1));
}

std::uint32_t WireValue::count() const { return u32(m_data + 1); }

WireValue WireValue::following() const {
  return WireValue(m_payload, Wire::skipReceived(**m_payload, m_data));
}

Object WireValue::object() const {
  const std::uint8_t* cursor = m_data;
  // The nesting below is not known here; a bound that is too high only
  // makes encoding the value again walk it.
  return Wire::receivedObject(*m_payload, cursor, Wire::kMaxDepth);
}

}  // namespace xpc
