#pragma once

#include "platform/xpc/Object.h"
#include "platform/xpc/Wire.h"

#include <QByteArray>

#include <initializer_list>

namespace xpc::test {

// The payload of `object`'s frame, without its header.
inline QByteArray payloadOf(const Object& object) {
  return Wire::encodeFrame(object).mid(Wire::kHeaderLength);
}

inline QByteArray bytes(std::initializer_list<int> values) {
  QByteArray out;
  for (int v : values) out.append(static_cast<char>(v));
  return out;
}

}  // namespace xpc::test
