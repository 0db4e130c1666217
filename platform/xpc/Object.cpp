#include "platform/xpc/Object.h"

#include <QStringList>
#include <QtGlobal>

#include <cstring>
#include <variant>

namespace xpc {

using Array = std::vector<Object>;
using Dictionary = std::map<QByteArray, Object>;

struct Object::Node {
  Type type = Type::null;
  std::variant<std::monostate, bool, std::int64_t, std::uint64_t, double, QByteArray, Array, Dictionary>
      value;
};

namespace {

std::shared_ptr<Object::Node> makeNode(Type type, auto value) {
  auto node = std::make_shared<Object::Node>();
  node->type = type;
  node->value = std::move(value);
  return node;
}

QByteArray cutAtNul(const QByteArray& bytes) {
  const qsizetype nul = bytes.indexOf('\0');
  return nul < 0 ? bytes : bytes.left(nul);
}

const QByteArray& emptyBytes() {
  static const QByteArray empty;
  return empty;
}

}  // namespace

Object::Object() : Object(createNull()) {}

Object Object::createNull() {
  static const std::shared_ptr<Node> null = makeNode(Type::null, std::monostate{});
  return Object(null);
}

Object Object::createBool(bool value) {
  static const std::shared_ptr<Node> trueNode = makeNode(Type::boolean, true);
  static const std::shared_ptr<Node> falseNode = makeNode(Type::boolean, false);
  return Object(value ? trueNode : falseNode);
}

Object Object::createInt64(std::int64_t value) { return Object(makeNode(Type::int64, value)); }
Object Object::createUInt64(std::uint64_t value) { return Object(makeNode(Type::uint64, value)); }
Object Object::createDouble(double value) { return Object(makeNode(Type::doubleValue, value)); }
Object Object::createString(const QByteArray& utf8) { return Object(makeNode(Type::string, cutAtNul(utf8))); }
Object Object::createString(const QString& text) { return createString(text.toUtf8()); }
Object Object::createData(const QByteArray& bytes) { return Object(makeNode(Type::data, bytes)); }
Object Object::createArray() { return Object(makeNode(Type::array, Array())); }
Object Object::createDictionary() { return Object(makeNode(Type::dictionary, Dictionary())); }

Type Object::type() const { return m_node->type; }

Object::Node& Object::mutableNode(Type expected) {
  if (m_node->type != expected) qFatal("xpc::Object: operation on an object of another type");
  return *m_node;
}

bool Object::boolValue() const { return type() == Type::boolean && std::get<bool>(m_node->value); }

std::int64_t Object::int64Value() const {
  return type() == Type::int64 ? std::get<std::int64_t>(m_node->value) : 0;
}

std::uint64_t Object::uint64Value() const {
  return type() == Type::uint64 ? std::get<std::uint64_t>(m_node->value) : 0;
}

double Object::doubleValue() const {
  return type() == Type::doubleValue ? std::get<double>(m_node->value) : 0.0;
}

const QByteArray& Object::stringBytes() const {
  return type() == Type::string ? std::get<QByteArray>(m_node->value) : emptyBytes();
}

const QByteArray& Object::dataBytes() const {
  return type() == Type::data ? std::get<QByteArray>(m_node->value) : emptyBytes();
}

std::size_t Object::arrayCount() const { return isArray() ? std::get<Array>(m_node->value).size() : 0; }

std::optional<Object> Object::arrayValue(std::size_t index) const {
  if (!isArray()) return std::nullopt;
  const Array& array = std::get<Array>(m_node->value);
  if (index >= array.size()) return std::nullopt;
  return array[index];
}

void Object::arrayAppend(const Object& value) {
  std::get<Array>(mutableNode(Type::array).value).push_back(value);
}

void Object::arrayApply(const std::function<bool(std::size_t, const Object&)>& fn) const {
  if (!isArray()) return;
  const Array& array = std::get<Array>(m_node->value);
  for (std::size_t i = 0; i < array.size(); ++i) {
    if (!fn(i, array[i])) return;
  }
}

void Object::arraySetValue(std::size_t index, const Object& value) {
  Array& array = std::get<Array>(mutableNode(Type::array).value);
  if (index >= array.size()) qFatal("xpc::Object: array index out of range");
  array[index] = value;
}

std::size_t Object::dictionaryCount() const {
  return isDictionary() ? std::get<Dictionary>(m_node->value).size() : 0;
}

std::optional<Object> Object::dictionaryValue(const QByteArray& key) const {
  if (!isDictionary()) return std::nullopt;
  const Dictionary& dictionary = std::get<Dictionary>(m_node->value);
  const auto it = dictionary.find(cutAtNul(key));
  if (it == dictionary.end()) return std::nullopt;
  return it->second;
}

void Object::dictionarySetValue(const QByteArray& key, const Object& value) {
  std::get<Dictionary>(mutableNode(Type::dictionary).value).insert_or_assign(cutAtNul(key), value);
}

void Object::dictionaryRemove(const QByteArray& key) {
  std::get<Dictionary>(mutableNode(Type::dictionary).value).erase(cutAtNul(key));
}

void Object::dictionaryApply(const std::function<bool(const QByteArray&, const Object&)>& fn) const {
  if (!isDictionary()) return;
  for (const auto& [key, value] : std::get<Dictionary>(m_node->value)) {
    if (!fn(key, value)) return;
  }
}

std::optional<QString> Object::dictionaryString(const QByteArray& key) const {
  const std::optional<Object> value = dictionaryValue(key);
  if (!value || value->type() != Type::string) return std::nullopt;
  return QString::fromUtf8(value->stringBytes());
}

std::optional<std::uint64_t> Object::dictionaryUInt64(const QByteArray& key) const {
  const std::optional<Object> value = dictionaryValue(key);
  if (!value || value->type() != Type::uint64) return std::nullopt;
  return value->uint64Value();
}

bool Object::equals(const Object& other) const {
  if (m_node == other.m_node) return true;
  if (type() != other.type()) return false;
  switch (type()) {
    case Type::null:
      return true;
    case Type::boolean:
      return boolValue() == other.boolValue();
    case Type::int64:
      return int64Value() == other.int64Value();
    case Type::uint64:
      return uint64Value() == other.uint64Value();
    case Type::doubleValue: {
      // Bitwise, so that a NaN equals itself after a round trip.
      const double a = doubleValue(), b = other.doubleValue();
      return std::memcmp(&a, &b, sizeof a) == 0;
    }
    case Type::string:
    case Type::data:
      return std::get<QByteArray>(m_node->value) == std::get<QByteArray>(other.m_node->value);
    case Type::array: {
      const Array& a = std::get<Array>(m_node->value);
      const Array& b = std::get<Array>(other.m_node->value);
      if (a.size() != b.size()) return false;
      for (std::size_t i = 0; i < a.size(); ++i) {
        if (!a[i].equals(b[i])) return false;
      }
      return true;
    }
    case Type::dictionary: {
      const Dictionary& a = std::get<Dictionary>(m_node->value);
      const Dictionary& b = std::get<Dictionary>(other.m_node->value);
      if (a.size() != b.size()) return false;
      for (auto ia = a.begin(), ib = b.begin(); ia != a.end(); ++ia, ++ib) {
        if (ia->first != ib->first || !ia->second.equals(ib->second)) return false;
      }
      return true;
    }
  }
  return false;
}

Object Object::copy() const {
  switch (type()) {
    case Type::array: {
      Object result = createArray();
      for (const Object& element : std::get<Array>(m_node->value)) result.arrayAppend(element.copy());
      return result;
    }
    case Type::dictionary: {
      Object result = createDictionary();
      for (const auto& [key, value] : std::get<Dictionary>(m_node->value)) {
        result.dictionarySetValue(key, value.copy());
      }
      return result;
    }
    default:
      return *this;
  }
}

QString Object::description() const {
  switch (type()) {
    case Type::null:
      return QStringLiteral("null");
    case Type::boolean:
      return boolValue() ? QStringLiteral("true") : QStringLiteral("false");
    case Type::int64:
      return QStringLiteral("int64 %1").arg(int64Value());
    case Type::uint64:
      return QStringLiteral("uint64 %1").arg(uint64Value());
    case Type::doubleValue:
      return QStringLiteral("double %1").arg(doubleValue(), 0, 'g', 17);
    case Type::string:
      return QStringLiteral("\"%1\"").arg(QString::fromUtf8(stringBytes()));
    case Type::data:
      return QStringLiteral("<data %1 bytes>").arg(dataBytes().size());
    case Type::array: {
      QStringList parts;
      for (const Object& element : std::get<Array>(m_node->value)) parts << element.description();
      return QLatin1Char('[') + parts.join(QStringLiteral(", ")) + QLatin1Char(']');
    }
    case Type::dictionary: {
      QStringList parts;
      for (const auto& [key, value] : std::get<Dictionary>(m_node->value)) {
        parts << QString::fromUtf8(key) + QStringLiteral(": ") + value.description();
      }
      return QLatin1Char('{') + parts.join(QStringLiteral(", ")) + QLatin1Char('}');
    }
  }
  return QString();
}

}  // namespace xpc
