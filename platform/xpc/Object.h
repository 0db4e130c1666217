#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace xpc {

class ArrayProducer;

enum class Type { null, boolean, int64, uint64, doubleValue, string, data, array, dictionary };

// A raw service-message object. Copies of an `Object` refer to the same
// value: an array or dictionary changed through one copy is changed in every
// parent that holds it. Scalars, strings and data never change after
// creation and are held in the handle itself (bytes implicitly shared), so
// equal scalars are the same object: the null, true and false objects are
// each one object, and "is the true object" is an identity test.
//
// Strings are UTF-8 bytes without NUL (creation stops at the first NUL);
// dictionary keys are the same. Not thread-safe while being changed.
class Object {
 public:
  // The null object.
  Object() = default;

  static Object createNull();
  static Object createBool(bool value);
  static Object createInt64(std::int64_t value);
  static Object createUInt64(std::uint64_t value);
  static Object createDouble(double value);
  // Takes the bytes up to the first NUL.
  static Object createString(const QByteArray& utf8);
  static Object createString(const QString& text);
  static Object createData(const QByteArray& bytes);
  static Object createArray();
  // An array whose elements `producer` makes as the array is written.
  static Object createProducedArray(std::shared_ptr<const ArrayProducer> producer);
  static Object createDictionary();

  Type type() const { return m_type; }
  bool isNull() const { return type() == Type::null; }
  bool isBool() const { return type() == Type::boolean; }
  bool isArray() const { return type() == Type::array; }
  bool isDictionary() const { return type() == Type::dictionary; }
  // Whether both refer to the very same object.
  bool isSameObject(const Object& other) const {
    return m_type == other.m_type && m_scalar == other.m_scalar && m_bytes.isSharedWith(other.m_bytes) &&
           m_node == other.m_node;
  }
  // Deep equality of kind and contents.
  bool equals(const Object& other) const;
  // A deep copy: containers are new objects.
  Object copy() const;

  // Scalar readers answer 0, false or empty for an object of another type.
  bool boolValue() const;
  std::int64_t int64Value() const;
  std::uint64_t uint64Value() const;
  double doubleValue() const;
  const QByteArray& stringBytes() const;  // UTF-8
  const QByteArray& dataBytes() const;

  // Arrays. Outside a valid index, `arrayValue` gives none.
  std::size_t arrayCount() const;
  std::optional<Object> arrayValue(std::size_t index) const;
  void arrayAppend(const Object& value);
  // Calls `fn` for each element in order until it answers false.
  void arrayApply(const std::function<bool(std::size_t index, const Object& value)>& fn) const;
  // Replaces the element at `index` (which must exist).
  void arraySetValue(std::size_t index, const Object& value);

  // Dictionaries. Keys are UTF-8 bytes, cut at the first NUL.
  std::size_t dictionaryCount() const;
  std::optional<Object> dictionaryValue(const QByteArray& key) const;
  std::optional<Object> dictionaryValue(const QString& key) const { return dictionaryValue(key.toUtf8()); }
  // A second write under the same key replaces the first.
  void dictionarySetValue(const QByteArray& key, const Object& value);
  void dictionarySetValue(const QString& key, const Object& value) {
    dictionarySetValue(key.toUtf8(), value);
  }
  void dictionaryRemove(const QByteArray& key);
  // Calls `fn` for each entry in key order until it answers false.
  void dictionaryApply(const std::function<bool(const QByteArray& key, const Object& value)>& fn) const;

  // Typed entry conveniences: the entry when it has the type, else none.
  void dictionarySetBool(const QByteArray& key, bool value) { dictionarySetValue(key, createBool(value)); }
  std::optional<QString> dictionaryString(const QByteArray& key) const;
  std::optional<std::uint64_t> dictionaryUInt64(const QByteArray& key) const;

  // A short text for logs and test failures.
  QString description() const;

  // The shared value of a container; opaque outside Object.cpp.
  struct Node;

 private:
  friend class Wire;
  friend class WireValue;
  Object(Type type, std::uint64_t scalar) : m_type(type), m_scalar(scalar) {}
  Object(Type type, QByteArray bytes) : m_type(type), m_bytes(std::move(bytes)) {}
  Object(Type type, std::shared_ptr<Node> node) : m_type(type), m_node(std::move(node)) {}
  Node& mutableNode(Type expected);

  // Messages hold hundreds of thousands of numbers and strings, so those
  // live here (a double as its bits) rather than in a node of their own; a
  // node would cost an allocation each.
  Type m_type = Type::null;
  std::uint64_t m_scalar = 0;
  QByteArray m_bytes;
  std::shared_ptr<Node> m_node;
};

}  // namespace xpc
