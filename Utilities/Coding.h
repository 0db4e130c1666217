#pragma once

// The serialisation interface. A serialisable value writes itself into one
// container of an `Encoder` (keyed, unkeyed or single-value) and reads itself
// back from a `Decoder` in the same shape. The XPC value coder implements it;
// JSON or property-list coders may implement it too.
//
// A type becomes serialisable in one of two ways:
//
//   1. Members (found by the primary `Coding<T>`):
//
//        struct Point {
//          qint32 x = 0;
//          std::optional<QString> label;
//
//          void encode(vantry::Encoder& encoder) const {
//            auto c = encoder.container();
//            c->encode(x, "x");
//            c->encodeIfPresent(label, "label");
//          }
//          static Point decode(vantry::Decoder& decoder) {
//            auto c = decoder.container();
//            return {c->decode<qint32>("x"), c->decodeIfPresent<QString>("label")};
//          }
//        };
//
//   2. A specialisation, for types one cannot change (enums, Qt types):
//
//        template <> struct vantry::Coding<Side> {
//          static void encode(const Side& v, vantry::Encoder& e) {
//            e.singleValueContainer()->encode(static_cast<qint32>(v));
//          }
//          static Side decode(vantry::Decoder& d) {
//            return static_cast<Side>(d.singleValueContainer()->decode<qint32>());
//          }
//        };
//
//   3. A field list, for a type whose keyed container is a plain list of
//      keyed fields: the type states each key and member once, and both
//      directions walk that one list, so the two halves cannot disagree:
//
//        constexpr auto kPointFields = std::tuple{
//            vantry::requiredField("x", &Point::x),
//            vantry::ifPresentField("label", &Point::label),
//        };
//        void Point::encode(vantry::Encoder& e) const { vantry::encodeFields(e, *this, kPointFields); }
//        Point Point::decode(vantry::Decoder& d) { return vantry::decodeFields<Point>(d, kPointFields); }
//
//      See "Field lists" below for the kinds of field.
//
// Built in: bool, every integer width, float, double and QString are the
// primitive kinds every coder stores directly; std::optional<T> (absent is
// an explicit nil), std::vector<T> (an unkeyed container of the elements) and
// QByteArray (an unkeyed container of its bytes as 8-bit unsigned integers)
// are serialisable values built on them.
//
// Keys are `CodingKey` values; a text literal converts to one ("name"), read
// as UTF-8. Containers are handed out as owning pointers and may be used
// only while the encoder or decoder that made them is alive.

#include <QByteArray>
#include <QString>

#include <any>
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

namespace vantry {

class Encoder;
class Decoder;

// A coding key: a text and an optional integer. Keyed containers use the
// text; the integer names positions in unkeyed containers.
struct CodingKey {
  QString stringValue;
  std::optional<qint64> intValue;

  CodingKey(QString text) : stringValue(std::move(text)) {}
  CodingKey(QLatin1String text) : stringValue(text) {}
  // Field names are a program's few literals, turned into keys for every
  // value coded: the text of each is made once per thread and shared.
  CodingKey(const char* utf8) : stringValue(sharedText(utf8)) {}
  CodingKey(qint64 integer, QString text) : stringValue(std::move(text)), intValue(integer) {}
  // A key for a position: the integer and its decimal rendering.
  static CodingKey fromInt(qint64 integer) { return CodingKey(integer, QString::number(integer)); }

  // `CodingKey(stringValue: "x", intValue: nil)`: the same text for the
  // description and the debug description.
  QString description() const;

  friend bool operator==(const CodingKey&, const CodingKey&) = default;

 private:
  static QString sharedText(const char* utf8);
};

// The keys from the top-level value down to the value in hand.
using CodingPath = std::vector<CodingKey>;

// The key texts joined by ".", for messages.
QString codingPathDescription(const CodingPath& path);

using CodingUserInfo = std::map<QString, std::any>;

// The primitive kinds every coder stores directly; the name is the one that
// errors report as the requested type.
enum class PrimitiveType {
  boolean,
  int8,
  int16,
  int32,
  int64,
  uint8,
  uint16,
  uint32,
  uint64,
  float32,
  float64,
  string
};
QString primitiveTypeName(PrimitiveType type);

// The readable name of a C++ type, for errors.
QString typeName(const std::type_info& type);

struct CodingErrorContext {
  CodingPath codingPath;
  QString debugDescription;
  std::exception_ptr underlyingError;  // may be null
};

class EncodingError : public std::exception {
 public:
  enum class Kind { invalidValue };

  // The offending value (a copy when its type can be copied, else empty)
  // and its type's name.
  EncodingError(std::any value, QString valueTypeName, CodingErrorContext context);

  Kind kind() const { return Kind::invalidValue; }
  const std::any& value() const { return m_value; }
  const QString& valueTypeName() const { return m_valueTypeName; }
  const CodingErrorContext& context() const { return m_context; }
  const char* what() const noexcept override { return m_what.c_str(); }

 private:
  std::any m_value;
  QString m_valueTypeName;
  CodingErrorContext m_context;
  std::string m_what;
};

class DecodingError : public std::exception {
 public:
  enum class Kind { typeMismatch, valueNotFound, keyNotFound, dataCorrupted };

  static DecodingError typeMismatch(QString typeName, CodingErrorContext context);
  static DecodingError valueNotFound(QString typeName, CodingErrorContext context);
  static DecodingError keyNotFound(CodingKey key, CodingErrorContext context);
  static DecodingError dataCorrupted(CodingErrorContext context);

  Kind kind() const { return m_kind; }
  // The requested type of a type mismatch or a value not found; else empty.
  const QString& typeName() const { return m_typeName; }
  // The missing key of key not found.
  const std::optional<CodingKey>& key() const { return m_key; }
  const CodingErrorContext& context() const { return m_context; }
  const char* what() const noexcept override { return m_what.c_str(); }

 private:
  DecodingError(Kind kind, QString typeName, std::optional<CodingKey> key, CodingErrorContext context);

  Kind m_kind;
  QString m_typeName;
  std::optional<CodingKey> m_key;
  CodingErrorContext m_context;
  std::string m_what;
};

// The customisation point: the primary template uses the type's members
// `void encode(Encoder&) const` and `static T decode(Decoder&)`.
template <class T>
struct Coding {
  static void encode(const T& value, Encoder& encoder) { value.encode(encoder); }
  static T decode(Decoder& decoder) { return T::decode(decoder); }
};

template <class T>
inline constexpr bool isCodingPrimitive =
    std::is_same_v<T, bool> || std::is_integral_v<T> || std::is_same_v<T, float> ||
    std::is_same_v<T, double> || std::is_same_v<T, QString>;

// The primitive kind of T (a primitive type).
template <class T>
constexpr PrimitiveType primitiveTypeOf() {
  if constexpr (std::is_same_v<T, bool>) {
    return PrimitiveType::boolean;
  } else if constexpr (std::is_same_v<T, float>) {
    return PrimitiveType::float32;
  } else if constexpr (std::is_same_v<T, double>) {
    return PrimitiveType::float64;
  } else if constexpr (std::is_same_v<T, QString>) {
    return PrimitiveType::string;
  } else if constexpr (std::is_signed_v<T>) {
    static_assert(sizeof(T) <= 8);
    return sizeof(T) == 1   ? PrimitiveType::int8
           : sizeof(T) == 2 ? PrimitiveType::int16
           : sizeof(T) == 4 ? PrimitiveType::int32
                            : PrimitiveType::int64;
  } else {
    static_assert(sizeof(T) <= 8);
    return sizeof(T) == 1   ? PrimitiveType::uint8
           : sizeof(T) == 2 ? PrimitiveType::uint16
           : sizeof(T) == 4 ? PrimitiveType::uint32
                            : PrimitiveType::uint64;
  }
}

template <class T>
void encodeValue(const T& value, Encoder& encoder);
template <class T>
T decodeValue(Decoder& decoder);

// A borrowed, type-erased serialisable value: what a container hands to its
// coder for a value that is not a primitive. It refers to the caller's value
// and lives only for the call.
class EncodableRef {
 public:
  template <class T>
  explicit EncodableRef(const T& value)
      : m_value(&value),
        m_encode([](const void* v, Encoder& e) { encodeValue(*static_cast<const T*>(v), e); }),
        m_copy([](const void* v) -> std::any {
          if constexpr (std::is_copy_constructible_v<T>) {
            return std::any(*static_cast<const T*>(v));
          } else {
            return std::any();
          }
        }),
        m_type(&typeid(T)) {}

  void encode(Encoder& encoder) const { m_encode(m_value, encoder); }
  // A copy of the value for an invalid-value error (empty if not copyable).
  std::any copy() const { return m_copy(m_value); }
  const std::type_info& type() const { return *m_type; }

 private:
  const void* m_value;
  void (*m_encode)(const void*, Encoder&);
  std::any (*m_copy)(const void*);
  const std::type_info* m_type;
};

// Reads a value that is not a primitive from the decoder it is given.
using DecodeFunction = std::function<void(Decoder&)>;

// The one dispatch from a value's type to a container's primitive writers
// and readers, shared by the three kinds of container. `key` is the key of a
// keyed container and nothing for the other two.
template <class T, class Container, class... Key>
void encodeInto(Container& container, const T& value, const Key&... key) {
  if constexpr (std::is_same_v<T, bool>) {
    container.encodeBool(value, key...);
  } else if constexpr (std::is_same_v<T, float>) {
    container.encodeFloat(value, key...);
  } else if constexpr (std::is_same_v<T, double>) {
    container.encodeDouble(value, key...);
  } else if constexpr (std::is_same_v<T, QString>) {
    container.encodeString(value, key...);
  } else if constexpr (std::is_integral_v<T> && std::is_signed_v<T>) {
    container.encodeSigned(static_cast<qint64>(value), primitiveTypeOf<T>(), key...);
  } else if constexpr (std::is_integral_v<T>) {
    container.encodeUnsigned(static_cast<quint64>(value), primitiveTypeOf<T>(), key...);
  } else {
    container.encodeValue(EncodableRef(value), key...);
  }
}

template <class T, class Container, class... Key>
T decodeFrom(Container& container, const Key&... key) {
  if constexpr (std::is_same_v<T, bool>) {
    return container.decodeBool(key...);
  } else if constexpr (std::is_same_v<T, float>) {
    return container.decodeFloat(key...);
  } else if constexpr (std::is_same_v<T, double>) {
    return container.decodeDouble(key...);
  } else if constexpr (std::is_same_v<T, QString>) {
    return container.decodeString(key...);
  } else if constexpr (std::is_integral_v<T> && std::is_signed_v<T>) {
    return static_cast<T>(container.decodeSigned(primitiveTypeOf<T>(), key...));
  } else if constexpr (std::is_integral_v<T>) {
    return static_cast<T>(container.decodeUnsigned(primitiveTypeOf<T>(), key...));
  } else {
    std::optional<T> result;
    container.decodeValue(key...,
                          [&result](Decoder& decoder) { result.emplace(Coding<T>::decode(decoder)); });
    return std::move(*result);
  }
}

class SingleValueEncodingContainer;
class UnkeyedEncodingContainer;

class KeyedEncodingContainer {
 public:
  virtual ~KeyedEncodingContainer() = default;
  virtual CodingPath codingPath() const = 0;

  virtual void encodeNil(const CodingKey& key) = 0;

  template <class T>
  void encode(const T& value, const CodingKey& key) {
    encodeInto(*this, value, key);
  }
  // Writes nothing when the value is absent.
  template <class T>
  void encodeIfPresent(const std::optional<T>& value, const CodingKey& key) {
    if (value) encode(*value, key);
  }
  template <class T>
  void encodeConditional(const T& value, const CodingKey& key) {
    encode(value, key);
  }

  virtual std::unique_ptr<KeyedEncodingContainer> nestedContainer(const CodingKey& key) = 0;
  virtual std::unique_ptr<UnkeyedEncodingContainer> nestedUnkeyedContainer(const CodingKey& key) = 0;
  virtual std::shared_ptr<Encoder> superEncoder() = 0;
  virtual std::shared_ptr<Encoder> superEncoder(const CodingKey& key) = 0;

  // What the templates above call; a coder implements these.
  virtual void encodeBool(bool value, const CodingKey& key) = 0;
  virtual void encodeSigned(qint64 value, PrimitiveType type, const CodingKey& key) = 0;
  virtual void encodeUnsigned(quint64 value, PrimitiveType type, const CodingKey& key) = 0;
  virtual void encodeFloat(float value, const CodingKey& key) = 0;
  virtual void encodeDouble(double value, const CodingKey& key) = 0;
  virtual void encodeString(const QString& value, const CodingKey& key) = 0;
  virtual void encodeValue(const EncodableRef& value, const CodingKey& key) = 0;
};

class UnkeyedEncodingContainer {
 public:
  virtual ~UnkeyedEncodingContainer() = default;
  virtual CodingPath codingPath() const = 0;
  // The number of elements written so far.
  virtual qsizetype count() const = 0;

  virtual void encodeNil() = 0;

  template <class T>
  void encode(const T& value) {
    encodeInto(*this, value);
  }
  // Each element in order.
  template <class Range>
  void encodeContentsOf(const Range& elements) {
    for (const auto& element : elements) encode(element);
  }
  template <class T>
  void encodeConditional(const T& value) {
    encode(value);
  }

  virtual std::unique_ptr<KeyedEncodingContainer> nestedContainer() = 0;
  virtual std::unique_ptr<UnkeyedEncodingContainer> nestedUnkeyedContainer() = 0;
  virtual std::shared_ptr<Encoder> superEncoder() = 0;

  virtual void encodeBool(bool value) = 0;
  virtual void encodeSigned(qint64 value, PrimitiveType type) = 0;
  virtual void encodeUnsigned(quint64 value, PrimitiveType type) = 0;
  virtual void encodeFloat(float value) = 0;
  virtual void encodeDouble(double value) = 0;
  virtual void encodeString(const QString& value) = 0;
  virtual void encodeValue(const EncodableRef& value) = 0;
};

class SingleValueEncodingContainer {
 public:
  virtual ~SingleValueEncodingContainer() = default;
  virtual CodingPath codingPath() const = 0;

  virtual void encodeNil() = 0;

  template <class T>
  void encode(const T& value) {
    encodeInto(*this, value);
  }

  virtual void encodeBool(bool value) = 0;
  virtual void encodeSigned(qint64 value, PrimitiveType type) = 0;
  virtual void encodeUnsigned(quint64 value, PrimitiveType type) = 0;
  virtual void encodeFloat(float value) = 0;
  virtual void encodeDouble(double value) = 0;
  virtual void encodeString(const QString& value) = 0;
  virtual void encodeValue(const EncodableRef& value) = 0;
};

class Encoder {
 public:
  virtual ~Encoder() = default;
  virtual CodingPath codingPath() const = 0;
  virtual const CodingUserInfo& userInfo() const = 0;

  virtual std::unique_ptr<KeyedEncodingContainer> container() = 0;
  virtual std::unique_ptr<UnkeyedEncodingContainer> unkeyedContainer() = 0;
  virtual std::unique_ptr<SingleValueEncodingContainer> singleValueContainer() = 0;
};

class UnkeyedDecodingContainer;

class KeyedDecodingContainer {
 public:
  virtual ~KeyedDecodingContainer() = default;
  virtual CodingPath codingPath() const = 0;
  virtual std::vector<CodingKey> allKeys() const = 0;
  virtual bool contains(const CodingKey& key) const = 0;

  // Whether the entry is an explicit nil; a missing entry is key not found.
  virtual bool decodeNil(const CodingKey& key) = 0;

  template <class T>
  T decode(const CodingKey& key) {
    return decodeFrom<T>(*this, key);
  }
  // None when the key is missing or holds an explicit nil.
  template <class T>
  std::optional<T> decodeIfPresent(const CodingKey& key) {
    if (!contains(key) || decodeNil(key)) return std::nullopt;
    return decode<T>(key);
  }

  virtual std::unique_ptr<KeyedDecodingContainer> nestedContainer(const CodingKey& key) = 0;
  virtual std::unique_ptr<UnkeyedDecodingContainer> nestedUnkeyedContainer(const CodingKey& key) = 0;
  virtual std::shared_ptr<Decoder> superDecoder() = 0;
  virtual std::shared_ptr<Decoder> superDecoder(const CodingKey& key) = 0;

  // What the templates above call; a coder implements these. The integer
  // readers fail with a type mismatch when the stored value does not fit
  // `type`.
  virtual bool decodeBool(const CodingKey& key) = 0;
  virtual qint64 decodeSigned(PrimitiveType type, const CodingKey& key) = 0;
  virtual quint64 decodeUnsigned(PrimitiveType type, const CodingKey& key) = 0;
  virtual float decodeFloat(const CodingKey& key) = 0;
  virtual double decodeDouble(const CodingKey& key) = 0;
  virtual QString decodeString(const CodingKey& key) = 0;
  virtual void decodeValue(const CodingKey& key, const DecodeFunction& read) = 0;
};

class UnkeyedDecodingContainer {
 public:
  virtual ~UnkeyedDecodingContainer() = default;
  virtual CodingPath codingPath() const = 0;
  virtual qsizetype count() const = 0;
  virtual bool isAtEnd() const = 0;
  virtual qsizetype currentIndex() const = 0;

  // True, consuming the element, when it is an explicit nil.
  virtual bool decodeNil() = 0;

  template <class T>
  T decode() {
    return decodeFrom<T>(*this);
  }
  // None at the end, or for an explicit nil (which is consumed).
  template <class T>
  std::optional<T> decodeIfPresent() {
    if (isAtEnd() || decodeNil()) return std::nullopt;
    return decode<T>();
  }

  virtual std::unique_ptr<KeyedDecodingContainer> nestedContainer() = 0;
  virtual std::unique_ptr<UnkeyedDecodingContainer> nestedUnkeyedContainer() = 0;
  virtual std::shared_ptr<Decoder> superDecoder() = 0;

  virtual bool decodeBool() = 0;
  virtual qint64 decodeSigned(PrimitiveType type) = 0;
  virtual quint64 decodeUnsigned(PrimitiveType type) = 0;
  virtual float decodeFloat() = 0;
  virtual double decodeDouble() = 0;
  virtual QString decodeString() = 0;
  virtual void decodeValue(const DecodeFunction& read) = 0;
};

class SingleValueDecodingContainer {
 public:
  virtual ~SingleValueDecodingContainer() = default;
  virtual CodingPath codingPath() const = 0;

  virtual bool decodeNil() = 0;

  template <class T>
  T decode() {
    return decodeFrom<T>(*this);
  }

  virtual bool decodeBool() = 0;
  virtual qint64 decodeSigned(PrimitiveType type) = 0;
  virtual quint64 decodeUnsigned(PrimitiveType type) = 0;
  virtual float decodeFloat() = 0;
  virtual double decodeDouble() = 0;
  virtual QString decodeString() = 0;
  virtual void decodeValue(const DecodeFunction& read) = 0;
};

class Decoder {
 public:
  virtual ~Decoder() = default;
  virtual CodingPath codingPath() const = 0;
  virtual const CodingUserInfo& userInfo() const = 0;

  virtual std::unique_ptr<KeyedDecodingContainer> container() = 0;
  virtual std::unique_ptr<UnkeyedDecodingContainer> unkeyedContainer() = 0;
  virtual std::unique_ptr<SingleValueDecodingContainer> singleValueContainer() = 0;
};

// Built-in serialisable values.

template <class T>
struct Coding<std::optional<T>> {
  static void encode(const std::optional<T>& value, Encoder& encoder) {
    if (value) {
      encodeValue(*value, encoder);
    } else {
      encoder.singleValueContainer()->encodeNil();
    }
  }
  static std::optional<T> decode(Decoder& decoder) {
    if (decoder.singleValueContainer()->decodeNil()) return std::nullopt;
    return decodeValue<T>(decoder);
  }
};

template <class T>
struct Coding<std::vector<T>> {
  static void encode(const std::vector<T>& value, Encoder& encoder) {
    encoder.unkeyedContainer()->encodeContentsOf(value);
  }
  static std::vector<T> decode(Decoder& decoder) {
    auto container = decoder.unkeyedContainer();
    std::vector<T> result;
    result.reserve(static_cast<size_t>(container->count()));
    while (!container->isAtEnd()) result.push_back(container->decode<T>());
    return result;
  }
};

template <>
struct Coding<QByteArray> {
  static void encode(const QByteArray& value, Encoder& encoder);
  static QByteArray decode(Decoder& decoder);
};

// Encodes or decodes any serialisable value, primitives included, through
// the encoder or decoder itself (not one of its containers).
template <class T>
void encodeValue(const T& value, Encoder& encoder) {
  if constexpr (isCodingPrimitive<T>) {
    encoder.singleValueContainer()->encode(value);
  } else {
    Coding<T>::encode(value, encoder);
  }
}
template <class T>
T decodeValue(Decoder& decoder) {
  if constexpr (isCodingPrimitive<T>) {
    return decoder.singleValueContainer()->decode<T>();
  } else {
    return Coding<T>::decode(decoder);
  }
}

// Field lists.
//
// A field is a key and the way to reach its value: a pointer to a data
// member, or a getter and a setter (member functions, or callables taking
// the owner) where the value is private, computed or converted for the
// wire. The value's type chooses its coding, so nested serialisable values
// and vectors need nothing more. The kinds differ only where a value may be
// absent:
//
//   requiredField       always written; a missing key fails to decode
//                       (key not found).
//   ifPresentField      a std::optional, left out when absent; a missing key
//                       or an explicit nil reads as absent.
//   nilWhenAbsentField  a std::optional, written as an explicit nil when
//                       absent; a missing key or a nil reads as absent.
//
// encodeFields and decodeFields write and read the fields in list order
// through one keyed container.

enum class FieldKind { required, ifPresent, nilWhenAbsent };

template <class T>
inline constexpr bool isStdOptional = false;
template <class T>
inline constexpr bool isStdOptional<std::optional<T>> = true;

template <FieldKind kind, class Get, class Set>
struct CodingField {
  const char* key;  // UTF-8
  Get get;
  Set set;

  template <class Owner>
  void encode(KeyedEncodingContainer& container, const Owner& owner) const {
    const auto& value = std::invoke(get, owner);
    if constexpr (kind == FieldKind::ifPresent) {
      container.encodeIfPresent(value, key);
    } else {
      container.encode(value, key);
    }
  }

  template <class Owner>
  void decode(KeyedDecodingContainer& container, Owner& owner) const {
    using Value = std::remove_cvref_t<std::invoke_result_t<const Get&, const Owner&>>;
    if constexpr (kind == FieldKind::ifPresent || kind == FieldKind::nilWhenAbsent) {
      static_assert(isStdOptional<Value>, "a field that may be absent holds a std::optional");
      assign(owner, container.decodeIfPresent<typename Value::value_type>(key));
    } else {
      assign(owner, container.decode<Value>(key));
    }
  }

 private:
  template <class Owner, class Value>
  void assign(Owner& owner, Value&& value) const {
    if constexpr (std::is_member_object_pointer_v<Set>) {
      owner.*set = std::forward<Value>(value);
    } else {
      std::invoke(set, owner, std::forward<Value>(value));
    }
  }
};

template <FieldKind kind>
struct CodingFieldMaker {
  template <class Member>
  constexpr auto operator()(const char* key, Member member) const {
    static_assert(std::is_member_object_pointer_v<Member>, "one accessor is a pointer to a data member");
    return CodingField<kind, Member, Member>{key, member, member};
  }
  template <class Get, class Set>
  constexpr auto operator()(const char* key, Get get, Set set) const {
    return CodingField<kind, Get, Set>{key, get, set};
  }
};

inline constexpr CodingFieldMaker<FieldKind::required> requiredField;
inline constexpr CodingFieldMaker<FieldKind::ifPresent> ifPresentField;
inline constexpr CodingFieldMaker<FieldKind::nilWhenAbsent> nilWhenAbsentField;

template <class Owner, class... Fields>
void encodeFields(Encoder& encoder, const Owner& value, const std::tuple<Fields...>& fields) {
  const std::unique_ptr<KeyedEncodingContainer> container = encoder.container();
  std::apply([&](const auto&... field) { (field.encode(*container, value), ...); }, fields);
}

// Reads the fields into `value`, for an owner that cannot be made empty by
// decodeFields<Owner> or that starts from other defaults.
template <class Owner, class... Fields>
void decodeFields(Decoder& decoder, Owner& value, const std::tuple<Fields...>& fields) {
  const std::unique_ptr<KeyedDecodingContainer> container = decoder.container();
  std::apply([&](const auto&... field) { (field.decode(*container, value), ...); }, fields);
}

// A value-initialised owner with the fields read into it.
template <class Owner, class... Fields>
Owner decodeFields(Decoder& decoder, const std::tuple<Fields...>& fields) {
  Owner value{};
  decodeFields(decoder, value, fields);
  return value;
}

}  // namespace vantry
