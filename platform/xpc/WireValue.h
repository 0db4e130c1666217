#pragma once

#include "platform/xpc/Object.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

namespace xpc {

struct ReceivedPayload;

// A value of a received payload read in place, for a reader that takes
// each value once and would otherwise build the objects only to read them.
// Valid while the object it was taken from lives.
class WireValue {
 public:
  // The view of a container still in wire form; none for one built here or
  // already read as an object.
  static std::optional<WireValue> of(const Object& object);
  // A view of nothing, to be assigned one.
  WireValue() = default;

  Type type() const;
  bool boolValue() const;
  std::int64_t int64Value() const { return static_cast<std::int64_t>(bits()); }
  std::uint64_t uint64Value() const { return bits(); }
  double doubleValue() const;
  // The bytes of a string or data.
  std::string_view bytes() const;
  // The elements of an array or entries of a dictionary.
  std::uint32_t count() const;

  // Of an array: its first element (only when it has one).
  WireValue firstElement() const { return WireValue(m_payload, m_data + 5); }
  // Of an element: the one after it (only when there is one).
  WireValue following() const;

  // Of a dictionary: calls `fn(key, value)` for each entry, in ascending
  // key order.
  template <class Fn>
  void forEachEntry(const Fn& fn) const {
    const std::uint32_t entries = count();
    const std::uint8_t* data = m_data + 5;
    for (std::uint32_t i = 0; i < entries; ++i) {
      const std::uint32_t length = lengthAt(data);
      const WireValue value(m_payload, data + 4 + length);
      fn(std::string_view(reinterpret_cast<const char*>(data + 4), length), value);
      data = value.following().m_data;
    }
  }

  // The value's own wire bytes, tag included.
  std::string_view encoded() const;

  // The value as an object, its containers in wire form.
  Object object() const;

 private:
  friend class WireReader;
  WireValue(const std::shared_ptr<const ReceivedPayload>* payload, const std::uint8_t* data)
      : m_payload(payload), m_data(data) {}
  // The 4-byte length at `data`.
  static std::uint32_t lengthAt(const std::uint8_t* data);
  std::uint64_t bits() const;

  // The payload's handle in the node of the object the view was taken from.
  const std::shared_ptr<const ReceivedPayload>* m_payload = nullptr;
  const std::uint8_t* m_data = nullptr;  // the tag
};

}  // namespace xpc
