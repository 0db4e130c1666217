#pragma once

#include "platform/xpc/Object.h"

#include <QByteArray>
#include <QString>
#include <QUuid>

#include <cstdint>
#include <optional>

namespace vantry {

// Typed readers of a service message's arguments, an array in the order of
// the method's parameters. Each answers none when the argument is absent or
// of another kind; nothing is converted between kinds. A UUID travels as its
// text form and must parse as one.
struct ServiceMessageArguments {
  static std::optional<QString> string(const xpc::Object& arguments, std::size_t index) {
    const std::optional<xpc::Object> value = arguments.arrayValue(index);
    if (!value || value->type() != xpc::Type::string) return std::nullopt;
    return QString::fromUtf8(value->stringBytes());
  }
  static std::optional<QByteArray> data(const xpc::Object& arguments, std::size_t index) {
    const std::optional<xpc::Object> value = arguments.arrayValue(index);
    if (!value || value->type() != xpc::Type::data) return std::nullopt;
    return value->dataBytes();
  }
  static std::optional<bool> boolean(const xpc::Object& arguments, std::size_t index) {
    const std::optional<xpc::Object> value = arguments.arrayValue(index);
    if (!value || !value->isBool()) return std::nullopt;
    return value->boolValue();
  }
  static std::optional<std::int64_t> int64(const xpc::Object& arguments, std::size_t index) {
    const std::optional<xpc::Object> value = arguments.arrayValue(index);
    if (!value || value->type() != xpc::Type::int64) return std::nullopt;
    return value->int64Value();
  }
  static std::optional<QUuid> uuid(const xpc::Object& arguments, std::size_t index) {
    const std::optional<QString> text = string(arguments, index);
    if (!text) return std::nullopt;
    const QUuid id = QUuid::fromString(*text);
    if (id.isNull()) return std::nullopt;
    return id;
  }
  // Whether `arguments` is an array of exactly `count` elements.
  static bool hasCount(const xpc::Object& arguments, std::size_t count) {
    return arguments.isArray() && arguments.arrayCount() == count;
  }

  static xpc::Object uuidObject(const QUuid& id) {
    return xpc::Object::createString(id.toString(QUuid::WithoutBraces).toUpper());
  }
};

}  // namespace vantry
