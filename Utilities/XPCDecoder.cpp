/*
 * Decodes a received XPC value into typed fields through keyed, unkeyed and single-value
 * containers, in two parallel families: one walks xpc::Object values, the other reads WireValue
 * views of a payload in place. XPCDecoder::makeDecoder picks the family once, at the root, and
 * both apply the same range checks, error texts and UTF-8 conversion. The decoders and containers
 * of one decoding share a single mutable coding path; a keyed or element read extends it through
 * XPCPathKey while it runs, so an error raised meanwhile carries that key. A superDecoder leaves
 * the sharing: it is an XPCDecoder with its own copy of the path. Nothing here locks the path or
 * the element cursors, so one decoding must not be used from two threads at once.
 */
#include "Utilities/XPCDecoder.h"

#include "Utilities/XPCCodingKeys.h"
#include "Utilities/XPCEncoder.h"
#include "platform/xpc/WireValue.h"

#include <QStringDecoder>

#include <algorithm>
#include <array>
#include <span>
#include <string_view>

#include <limits>

namespace vantry {

namespace {

// Built on first use and then shared, so a failed read does not construct the text again;
// initialising a local static is thread-safe.
const QString& typeMismatchText() {
  static const QString text = QStringLiteral("Type mismatch.");
  return text;
}

// Being noreturn, it serves as a one-line guard: code after the call may rely on the type. The
// path is turned into a CodingPath here, at the throw, so successful reads do not pay for it and
// the key is still on the path.
[[noreturn]] void typeMismatch(PrimitiveType type, const XPCCodingPath& path) {
  throw DecodingError::typeMismatch(primitiveTypeName(type), {path.path(), typeMismatchText(), nullptr});
}

// Returns the error instead of throwing it, so that the `throw` stands at the call site and the
// end of that branch is visible there.
DecodingError dataCorrupted(const CodingPath& path, const QString& text) {
  return DecodingError::dataCorrupted({path, text, nullptr});
}

const QString& notADictionaryText() {
  static const QString text = QStringLiteral("Did not find xpc dictionary in keyed container");
  return text;
}

const QString& notAnArrayText() {
  static const QString text = QStringLiteral("Did not find xpc array in unkeyed container.");
  return text;
}

// The readers on one raw object; `path` is the coding path they report.

bool decodeBool(const xpc::Object& object, const XPCCodingPath& path) {
  if (object.type() != xpc::Type::boolean) typeMismatch(PrimitiveType::boolean, path);
  // The type is known to be boolean by now, so whatever is not the shared true object is false.
  // This relies on XPC booleans being shared constants, compared by identity.
  return object.isSameObject(xpc::Object::createBool(true));
}

// The inclusive bounds of the requested width. The wire has one signed type, int64, so the width
// is known only from the request: int8 gives -128 to 127, and int64, handled by the default, lets
// every value through.
std::pair<qint64, qint64> signedRange(PrimitiveType type) {
  switch (type) {
    case PrimitiveType::int8:
      return {std::numeric_limits<qint8>::min(), std::numeric_limits<qint8>::max()};
    case PrimitiveType::int16:
      return {std::numeric_limits<qint16>::min(), std::numeric_limits<qint16>::max()};
    case PrimitiveType::int32:
      return {std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max()};
    default:
      return {std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max()};
  }
}

// The upper bound is enough for unsigned values, as they cannot be below zero. uint8 gives 255, so
// a received 300 is refused for uint8 but accepted for uint16.
quint64 unsignedMaximum(PrimitiveType type) {
  switch (type) {
    case PrimitiveType::uint8:
      return std::numeric_limits<quint8>::max();
    case PrimitiveType::uint16:
      return std::numeric_limits<quint16>::max();
    case PrimitiveType::uint32:
      return std::numeric_limits<quint32>::max();
    default:
      return std::numeric_limits<quint64>::max();
  }
}

// The value comes from another process, so one that does not fit the
// requested width is refused rather than truncated.
qint64 decodeSignedInteger(const xpc::Object& object, PrimitiveType type, const XPCCodingPath& path) {
  // The wire type must match exactly: a uint64 holding 5 is a mismatch for a signed request
  // although the number would fit.
  if (object.type() != xpc::Type::int64) typeMismatch(type, path);
  const qint64 value = object.int64Value();
  const auto [low, high] = signedRange(type);
  // For int8 a received 200 is above 127 and ends here, while -128 passes because both bounds
  // belong to the range.
  if (value < low || value > high) typeMismatch(type, path);
  return value;
}

quint64 decodeUnsignedInteger(const xpc::Object& object, PrimitiveType type, const XPCCodingPath& path) {
  if (object.type() != xpc::Type::uint64) typeMismatch(type, path);
  const quint64 value = object.uint64Value();
  if (value > unsignedMaximum(type)) typeMismatch(type, path);
  return value;
}

double decodeFloatingPointNumber(const xpc::Object& object, PrimitiveType type, const XPCCodingPath& path) {
  // Integers are not converted: an int64 holding 1 is a mismatch for a floating-point request.
  // Callers that want float32 narrow the returned double themselves, which may round it.
  if (object.type() != xpc::Type::doubleValue) typeMismatch(type, path);
  return object.doubleValue();
}

// Ill-formed UTF-8 becomes U+FFFD; a leading U+FEFF is text like any other
// character (QString::fromUtf8 would drop it).
QString utf8Text(QByteArrayView bytes) {
  // Text without the three mark bytes takes the ordinary conversion; the decoder below is set up
  // just for text that begins with them.
  if (!bytes.startsWith("\xEF\xBB\xBF")) return QString::fromUtf8(bytes);
  // ConvertInitialBom keeps the mark as a character: EF BB BF 41 gives U+FEFF and "A", two
  // characters instead of one. Stateless makes a sequence cut off at the end an error at once,
  // since no later call could complete it.
  QStringDecoder decoder(QStringDecoder::Utf8,
                         QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
  return decoder.decode(bytes);
}

QString decodeString(const xpc::Object& object, const XPCCodingPath& path) {
  if (object.type() != xpc::Type::string) typeMismatch(PrimitiveType::string, path);
  return utf8Text(object.stringBytes());
}

// Nil means an explicit null object. A missing key is a different case: the keyed containers throw
// keyNotFound for it before this is reached.
bool decodeNil(const xpc::Object& object) { return object.isNull(); }

class XPCUnkeyedDecodingContainer;

// Reads the entries of one xpc dictionary by key. It holds its decoder strongly, so the shared
// path stays alive even if the caller drops the decoder. Each read looks its entry up afresh, so
// keys may be read in any order and repeatedly.
class XPCKeyedDecodingContainer final : public KeyedDecodingContainer {
 public:
  XPCKeyedDecodingContainer(std::shared_ptr<XPCDecoder> decoder, xpc::Object dictionary)
      : m_decoder(std::move(decoder)), m_underlyingMessage(std::move(dictionary)) {
    // Tests the member, because the parameter has been moved from. Throwing here means that no
    // container exists over anything but a dictionary, so the methods do not check again.
    if (!m_underlyingMessage.isDictionary())
      throw dataCorrupted(m_decoder->codingPath(), notADictionaryText());
  }

  CodingPath codingPath() const override { return m_decoder->codingPath(); }

  std::vector<CodingKey> allKeys() const override {
    std::vector<CodingKey> keys;
    m_underlyingMessage.dictionaryApply([&keys](const QByteArray& key, const xpc::Object&) {
      keys.emplace_back(QString::fromUtf8(key));
      // True keeps the iteration going, as in xpc_dictionary_apply; false would end it and leave
      // keys out.
      return true;
    });
    return keys;
  }

  // Answers for an absent key without throwing, and says true for a key whose entry is null;
  // decodeNil tells these apart from real values.
  bool contains(const CodingKey& key) const override {
    // The temporary XPCKeyText lives until the end of the full expression. Its bytes may refer to
    // its own buffer, so they must not be kept beyond this call.
    return m_underlyingMessage.dictionaryValue(XPCKeyText(key.stringValue).bytes()).has_value();
  }

  bool decodeNil(const CodingKey& key) override {
    // The key goes on the path before the lookup, so that a keyNotFound error names it too. The
    // destructor takes it off again on return and on a throw; every keyed read below follows this
    // order.
    XPCPathKey scope(*m_decoder, key);
    // The qualification is needed: inside the class the plain name finds the member function,
    // which hides the free one.
    return vantry::decodeNil(getXPCObject(key));
  }
  bool decodeBool(const CodingKey& key) override {
    XPCPathKey scope(*m_decoder, key);
    return vantry::decodeBool(getXPCObject(key), m_decoder->sharedPath());
  }
  qint64 decodeSigned(PrimitiveType type, const CodingKey& key) override {
    XPCPathKey scope(*m_decoder, key);
    return decodeSignedInteger(getXPCObject(key), type, m_decoder->sharedPath());
  }
  quint64 decodeUnsigned(PrimitiveType type, const CodingKey& key) override {
    XPCPathKey scope(*m_decoder, key);
    return decodeUnsignedInteger(getXPCObject(key), type, m_decoder->sharedPath());
  }
  float decodeFloat(const CodingKey& key) override {
    XPCPathKey scope(*m_decoder, key);
    return static_cast<float>(
        decodeFloatingPointNumber(getXPCObject(key), PrimitiveType::float32, m_decoder->sharedPath()));
  }
  double decodeDouble(const CodingKey& key) override {
    XPCPathKey scope(*m_decoder, key);
    return decodeFloatingPointNumber(getXPCObject(key), PrimitiveType::float64, m_decoder->sharedPath());
  }
  QString decodeString(const CodingKey& key) override {
    XPCPathKey scope(*m_decoder, key);
    return vantry::decodeString(getXPCObject(key), m_decoder->sharedPath());
  }
  void decodeValue(const CodingKey& key, const DecodeFunction& read) override {
    XPCPathKey scope(*m_decoder, key);
    // The nested decoder gets the same path object, so keys pushed inside `read` extend this one.
    // It must be owned by a shared_ptr because its container methods call shared_from_this().
    auto nested = std::make_shared<XPCDecoder>(getXPCObject(key), m_decoder->sharedPathHandle());
    read(*nested);
  }

  std::unique_ptr<KeyedDecodingContainer> nestedContainer(const CodingKey& key) override {
    XPCPathKey scope(*m_decoder, key);
    // The constructor's dictionary check runs while the key is still on the path, so its error
    // names the entry.
    return std::make_unique<XPCKeyedDecodingContainer>(m_decoder, getXPCObject(key));
  }
  // Defined after XPCUnkeyedDecodingContainer, which is only declared at this point and must be
  // complete to be created.
  std::unique_ptr<UnkeyedDecodingContainer> nestedUnkeyedContainer(const CodingKey& key) override;
  std::shared_ptr<Decoder> superDecoder() override { return superDecoder(XPCCodingKey::super()); }
  std::shared_ptr<Decoder> superDecoder(const CodingKey& key) override {
    XPCPathKey scope(*m_decoder, key);
    // The returned decoder outlives `scope`, so it takes a copy of the path made while the key is
    // still on it. Later pushes and pops in this container do not reach it, nor its own this one.
    return std::make_shared<XPCDecoder>(getXPCObject(key), m_decoder->codingPath());
  }

 private:
  // The entry under the key; the caller has added the key to the path.
  xpc::Object getXPCObject(const CodingKey& key) const {
    std::optional<xpc::Object> value =
        m_underlyingMessage.dictionaryValue(XPCKeyText(key.stringValue).bytes());
    // Only an absent key fails here. An entry that is null is returned like any other, and the
    // typed readers then report a mismatch for it.
    if (!value) {
      throw DecodingError::keyNotFound(
          key, {m_decoder->codingPath(), QStringLiteral("Could not find key ") + key.stringValue, nullptr});
    }
    return *value;
  }

  std::shared_ptr<XPCDecoder> m_decoder;
  xpc::Object m_underlyingMessage;
};

// Reads an xpc array front to back with an index as cursor. Both helpers below keep one rule: the
// cursor moves on after a successful read alone, so a caller may try another type on the same
// element after a mismatch.
class XPCUnkeyedDecodingContainer final : public UnkeyedDecodingContainer {
 private:
  // Reads the element at the current index with its position key on the
  // path. `reader` answers the value and whether the element is consumed;
  // a failed read consumes nothing.
  template <class Reader>
  auto read(const Reader& reader) {
    // Tested before the position is pushed, so the error carries the path of the array itself and
    // not that of an element that does not exist.
    if (isAtEnd()) {
      throw dataCorrupted(m_decoder->codingPath(), QStringLiteral("Reached end of unkeyed container."));
    }
    XPCPathKey scope(*m_decoder, m_currentIndex);
    // The index is below count() here, so the answer is dereferenced without a test.
    const xpc::Object element = *m_underlyingMessage.arrayValue(static_cast<std::size_t>(m_currentIndex));
    auto [value, consumed] = reader(element, m_decoder->sharedPath());
    // A throwing reader skips this line. If element 2 is a string and is asked for as a number,
    // the index stays 2 and decodeString can still read it.
    if (consumed) ++m_currentIndex;
    // `value` is a structured binding, which a plain return would copy. The move is what lets the
    // move-only unique_ptr results of the nested containers through.
    return std::move(value);
  }

  // Adapts a reader that answers just a value: returning normally counts as consuming the element,
  // throwing does not.
  template <class Reader>
  auto consume(const Reader& reader) {
    return read([&reader](const xpc::Object& element, const XPCCodingPath& path) {
      return std::pair(reader(element, path), true);
    });
  }

 public:
 public:
  // Does not check the type, unlike the keyed container. Whoever creates one must have tested
  // isArray() first, as the three creators here do.
  XPCUnkeyedDecodingContainer(std::shared_ptr<XPCDecoder> decoder, xpc::Object array)
      : m_decoder(std::move(decoder)), m_underlyingMessage(std::move(array)) {}

  CodingPath codingPath() const override { return m_decoder->codingPath(); }
  qsizetype count() const override { return static_cast<qsizetype>(m_underlyingMessage.arrayCount()); }
  bool isAtEnd() const override { return m_currentIndex >= count(); }
  qsizetype currentIndex() const override { return m_currentIndex; }

  // Steps over a null but leaves other elements in place for the typed read that follows. On
  // [null, 5] the first call gives true and index 1, the second gives false and stays at 1, and
  // decodeSigned then reads 5.
  bool decodeNil() override {
    return read([](const xpc::Object& element, const XPCCodingPath&) {
      const bool isNil = vantry::decodeNil(element);
      return std::pair(isNil, isNil);
    });
  }
  bool decodeBool() override {
    return consume(
        [](const xpc::Object& e, const XPCCodingPath& path) { return vantry::decodeBool(e, path); });
  }
  qint64 decodeSigned(PrimitiveType type) override {
    return consume([type](const xpc::Object& e, const XPCCodingPath& path) {
      return decodeSignedInteger(e, type, path);
    });
  }
  quint64 decodeUnsigned(PrimitiveType type) override {
    return consume([type](const xpc::Object& e, const XPCCodingPath& path) {
      return decodeUnsignedInteger(e, type, path);
    });
  }
  float decodeFloat() override {
    return consume([](const xpc::Object& e, const XPCCodingPath& path) {
      return static_cast<float>(decodeFloatingPointNumber(e, PrimitiveType::float32, path));
    });
  }
  double decodeDouble() override {
    return consume([](const xpc::Object& e, const XPCCodingPath& path) {
      return decodeFloatingPointNumber(e, PrimitiveType::float64, path);
    });
  }
  QString decodeString() override {
    return consume(
        [](const xpc::Object& e, const XPCCodingPath& path) { return vantry::decodeString(e, path); });
  }
  void decodeValue(const DecodeFunction& read) override {
    // `consume` pairs a value with its flag and a pair cannot hold void, so the lambda answers a
    // dummy true, which is dropped. If `read` throws, the element stays current.
    consume([this, &read](const xpc::Object& e, const XPCCodingPath&) {
      auto nested = std::make_shared<XPCDecoder>(e, m_decoder->sharedPathHandle());
      read(*nested);
      return true;
    });
  }

  std::unique_ptr<KeyedDecodingContainer> nestedContainer() override {
    return consume([this](const xpc::Object& e, const XPCCodingPath&) {
      return std::unique_ptr<KeyedDecodingContainer>(
          std::make_unique<XPCKeyedDecodingContainer>(m_decoder, e));
    });
  }
  std::unique_ptr<UnkeyedDecodingContainer> nestedUnkeyedContainer() override {
    return consume([this](const xpc::Object& e, const XPCCodingPath& path) {
      // Checked inside the reader, so that the error carries the element's position and a refused
      // element is not consumed.
      if (!e.isArray()) throw dataCorrupted(path.path(), notAnArrayText());
      return std::unique_ptr<UnkeyedDecodingContainer>(
          std::make_unique<XPCUnkeyedDecodingContainer>(m_decoder, e));
    });
  }
  std::shared_ptr<Decoder> superDecoder() override {
    return consume([](const xpc::Object& e, const XPCCodingPath& path) {
      // A copy of the path with the position still on it; the new decoder is independent of this
      // container's later reads.
      return std::shared_ptr<Decoder>(std::make_shared<XPCDecoder>(e, path.path()));
    });
  }

 private:
  std::shared_ptr<XPCDecoder> m_decoder;
  xpc::Object m_underlyingMessage;
  qsizetype m_currentIndex = 0;
};

std::unique_ptr<UnkeyedDecodingContainer> XPCKeyedDecodingContainer::nestedUnkeyedContainer(
    const CodingKey& key) {
  // The array test below belongs to this method because the unkeyed constructor makes none. With
  // the key already on the path, both a missing entry and one of the wrong type are reported under
  // it.
  XPCPathKey scope(*m_decoder, key);
  const xpc::Object entry = getXPCObject(key);
  if (!entry.isArray()) throw dataCorrupted(m_decoder->codingPath(), notAnArrayText());
  return std::make_unique<XPCUnkeyedDecodingContainer>(m_decoder, entry);
}

// Reads one object as a whole. It adds no key, since the object's own place is already what the
// path says, and it has no cursor, so asking decodeNil first and then reading a type works on the
// same value.
class XPCSingleValueDecodingContainer final : public SingleValueDecodingContainer {
 public:
  XPCSingleValueDecodingContainer(std::shared_ptr<XPCDecoder> decoder, xpc::Object object)
      : m_decoder(std::move(decoder)), m_underlyingMessage(std::move(object)) {}

  CodingPath codingPath() const override { return m_decoder->codingPath(); }

  bool decodeNil() override { return vantry::decodeNil(m_underlyingMessage); }
  bool decodeBool() override { return vantry::decodeBool(m_underlyingMessage, m_decoder->sharedPath()); }
  qint64 decodeSigned(PrimitiveType type) override {
    return decodeSignedInteger(m_underlyingMessage, type, m_decoder->sharedPath());
  }
  quint64 decodeUnsigned(PrimitiveType type) override {
    return decodeUnsignedInteger(m_underlyingMessage, type, m_decoder->sharedPath());
  }
  float decodeFloat() override {
    return static_cast<float>(
        decodeFloatingPointNumber(m_underlyingMessage, PrimitiveType::float32, m_decoder->sharedPath()));
  }
  double decodeDouble() override {
    return decodeFloatingPointNumber(m_underlyingMessage, PrimitiveType::float64, m_decoder->sharedPath());
  }
  QString decodeString() override {
    return vantry::decodeString(m_underlyingMessage, m_decoder->sharedPath());
  }
  void decodeValue(const DecodeFunction& read) override {
    // Same object and same path as this container: the nested decoder is another view of the
    // value, not a level deeper.
    auto nested = std::make_shared<XPCDecoder>(m_underlyingMessage, m_decoder->sharedPathHandle());
    read(*nested);
  }

 private:
  std::shared_ptr<XPCDecoder> m_decoder;
  xpc::Object m_underlyingMessage;
};

// The decoding that reads a received payload in place, as the one above
// reads objects, with the same checks, errors and paths.

using xpc::WireValue;

// What the decoders and containers of one decoding share: the object that
// keeps the payload alive, and the coding path.
struct WireDecoding {
  // Held for its lifetime alone; nothing here reads it again. The WireValue and string_view
  // members of the decoders and containers point into its payload, which is why each of them also
  // holds the shared WireDecoding.
  xpc::Object root;
  XPCCodingPath path;
};

bool wireBool(const WireValue& value, const XPCCodingPath& path) {
  if (value.type() != xpc::Type::boolean) typeMismatch(PrimitiveType::boolean, path);
  // The value is read straight from the payload, where there is no shared true object to compare
  // with as decodeBool does.
  return value.boolValue();
}

// The counterpart of decodeSignedInteger. Keep the two in step: which one runs depends on the
// message and not on the caller, so a difference would make the same field decode in one case and
// fail in the other. For int16 both refuse 40000, which is above 32767.
qint64 wireSigned(const WireValue& value, PrimitiveType type, const XPCCodingPath& path) {
  if (value.type() != xpc::Type::int64) typeMismatch(type, path);
  const qint64 result = value.int64Value();
  const auto [low, high] = signedRange(type);
  if (result < low || result > high) typeMismatch(type, path);
  return result;
}

quint64 wireUnsigned(const WireValue& value, PrimitiveType type, const XPCCodingPath& path) {
  if (value.type() != xpc::Type::uint64) typeMismatch(type, path);
  const quint64 result = value.uint64Value();
  if (result > unsignedMaximum(type)) typeMismatch(type, path);
  return result;
}

double wireDouble(const WireValue& value, PrimitiveType type, const XPCCodingPath& path) {
  if (value.type() != xpc::Type::doubleValue) typeMismatch(type, path);
  return value.doubleValue();
}

QString wireString(const WireValue& value, const XPCCodingPath& path) {
  if (value.type() != xpc::Type::string) typeMismatch(PrimitiveType::string, path);
  // A view into the payload; utf8Text makes a QString with its own storage, so the result may
  // outlive the decoding.
  const std::string_view bytes = value.bytes();
  return utf8Text(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
}

// One value of the payload together with the shared state. The containers it makes copy both and
// do not refer back to it, so unlike XPCDecoder it needs no shared_ptr owner and may live on the
// stack.
class WireValueDecoder final : public Decoder {
 public:
  WireValueDecoder(std::shared_ptr<WireDecoding> decoding, WireValue value)
      : m_decoding(std::move(decoding)), m_value(value) {}

  CodingPath codingPath() const override { return m_decoding->path.path(); }
  const CodingUserInfo& userInfo() const override { return m_userInfo; }

  std::unique_ptr<KeyedDecodingContainer> container() override;
  std::unique_ptr<UnkeyedDecodingContainer> unkeyedContainer() override;
  std::unique_ptr<SingleValueDecodingContainer> singleValueContainer() override;

 private:
  std::shared_ptr<WireDecoding> m_decoding;
  WireValue m_value;
  CodingUserInfo m_userInfo;
};

// Reads one dictionary of the payload. The constructor walks the entries once and notes where each
// key and value lies; lookups then search that table instead of walking the payload for every
// field. Values are decoded when asked for.
class WireKeyedContainer final : public KeyedDecodingContainer {
 public:
  WireKeyedContainer(std::shared_ptr<WireDecoding> decoding, WireValue dictionary)
      : m_decoding(std::move(decoding)) {
    if (dictionary.type() != xpc::Type::dictionary)
      throw dataCorrupted(m_decoding->path.path(), notADictionaryText());
    // Records have a handful of fields, kept here without an allocation.
    const std::uint32_t count = dictionary.count();
    // Five entries stay in m_inline; nine are over the limit of 8 and get a vector. It is sized
    // before its data pointer is taken and not resized later, since growing it would leave that
    // pointer and the span dangling.
    if (count > kInlineEntries) m_more.resize(count);
    Entry* const entries = count > kInlineEntries ? m_more.data() : m_inline.data();
    std::size_t filled = 0;
    dictionary.forEachEntry([&](std::string_view key, const WireValue& value) {
      // The table has room for count() entries, so this depends on forEachEntry visiting no more
      // than that.
      entries[filled++] = Entry{key, value};
    });
    // Covers the filled entries only; the rest of m_inline holds nothing meaningful.
    m_entries = std::span<const Entry>(entries, filled);
  }

  CodingPath codingPath() const override { return m_decoding->path.path(); }

  std::vector<CodingKey> allKeys() const override {
    std::vector<CodingKey> keys;
    keys.reserve(m_entries.size());
    for (const Entry& entry : m_entries)
      keys.emplace_back(QString::fromUtf8(entry.key.data(), static_cast<qsizetype>(entry.key.size())));
    return keys;
  }

  // find() answers null for an absent key, so this does not throw, and an entry holding null still
  // counts as present.
  bool contains(const CodingKey& key) const override { return find(key) != nullptr; }

  bool decodeNil(const CodingKey& key) override {
    XPCPathKey scope(m_decoding->path, key);
    return value(key).type() == xpc::Type::null;
  }
  bool decodeBool(const CodingKey& key) override {
    XPCPathKey scope(m_decoding->path, key);
    return wireBool(value(key), m_decoding->path);
  }
  qint64 decodeSigned(PrimitiveType type, const CodingKey& key) override {
    XPCPathKey scope(m_decoding->path, key);
    return wireSigned(value(key), type, m_decoding->path);
  }
  quint64 decodeUnsigned(PrimitiveType type, const CodingKey& key) override {
    XPCPathKey scope(m_decoding->path, key);
    return wireUnsigned(value(key), type, m_decoding->path);
  }
  float decodeFloat(const CodingKey& key) override {
    XPCPathKey scope(m_decoding->path, key);
    return static_cast<float>(wireDouble(value(key), PrimitiveType::float32, m_decoding->path));
  }
  double decodeDouble(const CodingKey& key) override {
    XPCPathKey scope(m_decoding->path, key);
    return wireDouble(value(key), PrimitiveType::float64, m_decoding->path);
  }
  QString decodeString(const CodingKey& key) override {
    XPCPathKey scope(m_decoding->path, key);
    return wireString(value(key), m_decoding->path);
  }
  void decodeValue(const CodingKey& key, const DecodeFunction& read) override {
    XPCPathKey scope(m_decoding->path, key);
    // Lives on the stack for the length of `read`, so a nested value needs no allocation for its
    // decoder. Containers made from it stay usable, but the reference passed to `read` must not be
    // kept.
    WireValueDecoder nested(m_decoding, value(key));
    read(nested);
  }

  std::unique_ptr<KeyedDecodingContainer> nestedContainer(const CodingKey& key) override {
    XPCPathKey scope(m_decoding->path, key);
    return std::make_unique<WireKeyedContainer>(m_decoding, value(key));
  }
  std::unique_ptr<UnkeyedDecodingContainer> nestedUnkeyedContainer(const CodingKey& key) override;
  std::shared_ptr<Decoder> superDecoder() override { return superDecoder(XPCCodingKey::super()); }
  std::shared_ptr<Decoder> superDecoder(const CodingKey& key) override {
    XPCPathKey scope(m_decoding->path, key);
    // Here the decoding changes family: the value is handed over as an xpc::Object and read by the
    // object-based classes from then on, with a copy of the path that includes the key.
    return std::make_shared<XPCDecoder>(value(key).object(), m_decoding->path.path());
  }

 private:
  struct Entry {
    std::string_view key;
    WireValue value;
  };

  const WireValue* find(const CodingKey& key) const {
    // A named local, because `bytes` and `wanted` may refer to its buffer and must stay valid
    // through the search.
    const XPCKeyText lookup(key.stringValue);
    const QByteArray& bytes = lookup.bytes();
    // The key is cut at its first NUL, as a C string would be: "ab\0c" looks for "ab".
    const qsizetype nul = bytes.indexOf('\0');
    const std::string_view wanted(bytes.constData(), static_cast<std::size_t>(nul < 0 ? bytes.size() : nul));
    // Entries are in ascending key order.
    const auto it = std::lower_bound(m_entries.begin(), m_entries.end(), wanted,
                                     [](const Entry& entry, std::string_view k) { return entry.key < k; });
    // lower_bound gives the first key not less than the wanted one, so equality must still be
    // tested: among "a" and "c", a search for "b" lands on "c" and answers null. string_view
    // compares bytes as unsigned, and the entries must be in that same order. The pointer is valid
    // as long as this container.
    return it != m_entries.end() && it->key == wanted ? &it->value : nullptr;
  }
  // The entry under the key; the caller has added the key to the path.
  WireValue value(const CodingKey& key) const {
    const WireValue* found = find(key);
    if (!found) {
      throw DecodingError::keyNotFound(
          key, {m_decoding->path.path(), QStringLiteral("Could not find key ") + key.stringValue, nullptr});
    }
    return *found;
  }

  // Decides between the array inside the object and a vector; raising it makes every container
  // larger, whatever its dictionary holds.
  static constexpr std::uint32_t kInlineEntries = 8;

  std::shared_ptr<WireDecoding> m_decoding;
  std::array<Entry, kInlineEntries> m_inline;
  std::vector<Entry> m_more;
  // Points into m_inline or m_more of this same object, so the container must stay where it was
  // constructed: a member-wise copy would still refer to the original's table.
  std::span<const Entry> m_entries;
};

// Reads one array of the payload front to back. Elements are reached by stepping from one to the
// next, so m_current must always match m_index; `read` is the one place that moves them, and it
// moves them together.
class WireUnkeyedContainer final : public UnkeyedDecodingContainer {
 private:
  // Reads the element at the current index with its position key on the
  // path. `reader` answers the value and whether the element is consumed;
  // a failed read consumes nothing.
  template <class Reader>
  auto read(const Reader& reader) {
    // Also protects m_current, which is not a further element once the index has reached the
    // count.
    if (isAtEnd()) {
      throw dataCorrupted(m_decoding->path.path(), QStringLiteral("Reached end of unkeyed container."));
    }
    XPCPathKey scope(m_decoding->path, m_index);
    auto [value, consumed] = reader(m_current, m_decoding->path);
    if (consumed) {
      ++m_index;
      // Steps only while another element exists. With two elements the first read moves to the
      // second; after the second read the index is 2 and following() is not called, so nothing
      // past the array is touched.
      if (m_index < m_count) m_current = m_current.following();
    }
    return std::move(value);
  }

  template <class Reader>
  auto consume(const Reader& reader) {
    return read([&reader](const WireValue& element, const XPCCodingPath& path) {
      return std::pair(reader(element, path), true);
    });
  }

 public:
  // Expects an array; the callers test the type. With a count of 0 isAtEnd() holds from the start,
  // so `read` throws before it looks at m_current.
  WireUnkeyedContainer(std::shared_ptr<WireDecoding> decoding, WireValue array)
      : m_decoding(std::move(decoding)), m_count(array.count()), m_current(array.firstElement()) {}

  CodingPath codingPath() const override { return m_decoding->path.path(); }
  qsizetype count() const override { return m_count; }
  bool isAtEnd() const override { return m_index >= m_count; }
  qsizetype currentIndex() const override { return m_index; }

  bool decodeNil() override {
    return read([](const WireValue& element, const XPCCodingPath&) {
      const bool isNil = element.type() == xpc::Type::null;
      return std::pair(isNil, isNil);
    });
  }
  // wireBool already has the shape `consume` calls, value and path, so it is passed as it is;
  // readers that need a PrimitiveType are wrapped in a lambda.
  bool decodeBool() override { return consume(wireBool); }
  qint64 decodeSigned(PrimitiveType type) override {
    return consume(
        [type](const WireValue& e, const XPCCodingPath& path) { return wireSigned(e, type, path); });
  }
  quint64 decodeUnsigned(PrimitiveType type) override {
    return consume(
        [type](const WireValue& e, const XPCCodingPath& path) { return wireUnsigned(e, type, path); });
  }
  float decodeFloat() override {
    return consume([](const WireValue& e, const XPCCodingPath& path) {
      return static_cast<float>(wireDouble(e, PrimitiveType::float32, path));
    });
  }
  double decodeDouble() override {
    return consume([](const WireValue& e, const XPCCodingPath& path) {
      return wireDouble(e, PrimitiveType::float64, path);
    });
  }
  QString decodeString() override { return consume(wireString); }
  void decodeValue(const DecodeFunction& read) override {
    // The cursor passes the element as a whole once `read` returns, however much of it was looked
    // at. The true is a placeholder result, as a pair cannot hold void.
    consume([this, &read](const WireValue& e, const XPCCodingPath&) {
      WireValueDecoder nested(m_decoding, e);
      read(nested);
      return true;
    });
  }

  std::unique_ptr<KeyedDecodingContainer> nestedContainer() override {
    return consume([this](const WireValue& e, const XPCCodingPath&) {
      return std::unique_ptr<KeyedDecodingContainer>(std::make_unique<WireKeyedContainer>(m_decoding, e));
    });
  }
  std::unique_ptr<UnkeyedDecodingContainer> nestedUnkeyedContainer() override {
    return consume([this](const WireValue& e, const XPCCodingPath& path) {
      if (e.type() != xpc::Type::array) throw dataCorrupted(path.path(), notAnArrayText());
      return std::unique_ptr<UnkeyedDecodingContainer>(std::make_unique<WireUnkeyedContainer>(m_decoding, e));
    });
  }
  std::shared_ptr<Decoder> superDecoder() override {
    return consume([](const WireValue& e, const XPCCodingPath& path) {
      // As in the keyed container, the element continues as an xpc::Object with its own copy of
      // the path, position included.
      return std::shared_ptr<Decoder>(std::make_shared<XPCDecoder>(e.object(), path.path()));
    });
  }

 private:
  std::shared_ptr<WireDecoding> m_decoding;
  qsizetype m_count;
  qsizetype m_index = 0;
  WireValue m_current;
};

// Placed here because WireUnkeyedContainer must be complete to be created. It makes the array test
// that the constructor leaves to its callers, with the key on the path.
std::unique_ptr<UnkeyedDecodingContainer> WireKeyedContainer::nestedUnkeyedContainer(const CodingKey& key) {
  XPCPathKey scope(m_decoding->path, key);
  const WireValue entry = value(key);
  if (entry.type() != xpc::Type::array) throw dataCorrupted(m_decoding->path.path(), notAnArrayText());
  return std::make_unique<WireUnkeyedContainer>(m_decoding, entry);
}

class WireSingleValueContainer final : public SingleValueDecodingContainer {
 public:
  WireSingleValueContainer(std::shared_ptr<WireDecoding> decoding, WireValue value)
      : m_decoding(std::move(decoding)), m_value(value) {}

  CodingPath codingPath() const override { return m_decoding->path.path(); }

  bool decodeNil() override { return m_value.type() == xpc::Type::null; }
  bool decodeBool() override { return wireBool(m_value, m_decoding->path); }
  qint64 decodeSigned(PrimitiveType type) override { return wireSigned(m_value, type, m_decoding->path); }
  quint64 decodeUnsigned(PrimitiveType type) override {
    return wireUnsigned(m_value, type, m_decoding->path);
  }
  float decodeFloat() override {
    return static_cast<float>(wireDouble(m_value, PrimitiveType::float32, m_decoding->path));
  }
  double decodeDouble() override { return wireDouble(m_value, PrimitiveType::float64, m_decoding->path); }
  QString decodeString() override { return wireString(m_value, m_decoding->path); }
  void decodeValue(const DecodeFunction& read) override {
    // Wraps the same value on the same path, so `read` sees what this container sees and can ask
    // it for any kind of container.
    WireValueDecoder nested(m_decoding, m_value);
    read(nested);
  }

 private:
  std::shared_ptr<WireDecoding> m_decoding;
  WireValue m_value;
};

std::unique_ptr<KeyedDecodingContainer> WireValueDecoder::container() {
  // No type test here: the keyed constructor makes it and throws for anything but a dictionary.
  return std::make_unique<WireKeyedContainer>(m_decoding, m_value);
}

std::unique_ptr<UnkeyedDecodingContainer> WireValueDecoder::unkeyedContainer() {
  if (m_value.type() != xpc::Type::array) throw dataCorrupted(m_decoding->path.path(), notAnArrayText());
  return std::make_unique<WireUnkeyedContainer>(m_decoding, m_value);
}

std::unique_ptr<SingleValueDecodingContainer> WireValueDecoder::singleValueContainer() {
  return std::make_unique<WireSingleValueContainer>(m_decoding, m_value);
}

}  // namespace

// Starts a path of its own from the given prefix; used for the root and for super decoders, whose
// reads must not disturb another decoder's path.
XPCDecoder::XPCDecoder(xpc::Object underlyingMessage, CodingPath codingPath)
    : m_underlyingMessage(std::move(underlyingMessage)),
      m_codingPath(std::make_shared<XPCCodingPath>(std::move(codingPath))) {}

// Joins an existing path instead of copying it. Used for nested values, whose reads happen while
// the outer key is on that path.
XPCDecoder::XPCDecoder(xpc::Object underlyingMessage, std::shared_ptr<XPCCodingPath> path)
    : m_underlyingMessage(std::move(underlyingMessage)), m_codingPath(std::move(path)) {}

// Reads in place when WireValue::of gives a view of the message, and otherwise object by object.
// Callers get a Decoder either way and need not know which; both start with an empty path.
std::shared_ptr<Decoder> XPCDecoder::makeDecoder(const xpc::Object& message) {
  if (const std::optional<WireValue> value = WireValue::of(message)) {
    // The message is stored beside the path because `*value` is a view that depends on it; the
    // caller may then let go of its own handle.
    auto decoding = std::make_shared<WireDecoding>(WireDecoding{message, XPCCodingPath(CodingPath())});
    return std::make_shared<WireValueDecoder>(std::move(decoding), *value);
  }
  return std::make_shared<XPCDecoder>(message, CodingPath());
}

std::unique_ptr<KeyedDecodingContainer> XPCDecoder::container() {
  // shared_from_this() makes the container a co-owner of this decoder. It requires that a
  // shared_ptr already owns the decoder; one on the stack would throw std::bad_weak_ptr here.
  return std::make_unique<XPCKeyedDecodingContainer>(shared_from_this(), m_underlyingMessage);
}

std::unique_ptr<UnkeyedDecodingContainer> XPCDecoder::unkeyedContainer() {
  if (!m_underlyingMessage.isArray()) throw dataCorrupted(m_codingPath->path(), notAnArrayText());
  return std::make_unique<XPCUnkeyedDecodingContainer>(shared_from_this(), m_underlyingMessage);
}

std::unique_ptr<SingleValueDecodingContainer> XPCDecoder::singleValueContainer() {
  // Accepts an object of any type, dictionaries and arrays too; a mismatch shows up when a value
  // is read.
  return std::make_unique<XPCSingleValueDecodingContainer>(shared_from_this(), m_underlyingMessage);
}

}  // namespace vantry
