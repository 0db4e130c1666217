/*
 * Turns a value that encodes itself into an XPC object by one of two routes behind the same
 * container interfaces. XPCEncoder::encode first gives the value a WireValueEncoder, whose
 * containers append to the one buffer of a shared WireEncoding. When that encoding is abandoned,
 * its containers drop further writes and the value encodes itself again, this time into a tree of
 * xpc::Object built by XPCEncoder and its containers. A value's own encode may therefore run twice
 * and must give the same result both times. Both routes use one XPCCodingPath, which errors report
 * and to which a container adds a key for the length of a call.
 */
#include "Utilities/XPCEncoder.h"

#include "Utilities/ParallelMap.h"
#include "Utilities/XPCCodingKeys.h"
#include "platform/xpc/WireWriter.h"

#include <QtGlobal>

#include <functional>
#include <string_view>
#include <unordered_map>

namespace vantry {

namespace {

// The UTF-8 bytes of a key. Records write the same few keys over and over,
// so the bytes of each text are made once and shared.
class KeyBytes {
 public:
  // The text is looked up by a view into the narrowed buffer, so new bytes are made only for a key
  // not met before. A text that does not fit the buffer is answered without being remembered. The
  // result shares its data with the map entry and stays valid after the map has been cleared.
  QByteArray operator()(const QString& text) {
    const XPCKeyText narrowed(text);
    if (!narrowed.inBuffer()) return narrowed.bytes();
    // The length comes from the UTF-16 count of the text, which relies on a text in the buffer
    // taking one byte per unit: "count" gives a view of 5 bytes.
    const std::string_view view(narrowed.bytes().constData(), static_cast<std::size_t>(text.size()));
    const auto known = m_known.find(view);
    if (known != m_known.end()) return known->second;
    // Keys are a program's few field names; a coder of arbitrary keys
    // should not grow this without end.
    if (m_known.size() >= kMaxKnown) m_known.clear();
    // `view` points into `narrowed`, which is gone when this call ends, so the map key has to be a
    // view of the copy instead. Moving `bytes` into the map hands over the same data block, so
    // `stored` goes on pointing at live bytes.
    QByteArray bytes(view.data(), static_cast<qsizetype>(view.size()));
    const std::string_view stored(bytes.constData(), view.size());
    return m_known.emplace(stored, std::move(bytes)).first->second;
  }

 private:
  static constexpr std::size_t kMaxKnown = 4096;
  // Views into the mapped bytes, which never move (implicitly shared data).
  std::unordered_map<std::string_view, QByteArray> m_known;
};

// One per thread: encoding runs on many.
QByteArray keyBytes(const CodingKey& key) {
  // Being per thread, the map needs no lock. The cost is that each thread fills a map of its own.
  thread_local KeyBytes bytes;
  return bytes(key.stringValue);
}

xpc::Object makeSigned(qint64 value) { return xpc::Object::createInt64(value); }
xpc::Object makeUnsigned(quint64 value) { return xpc::Object::createUInt64(value); }
// There is one floating-point form here, so a float is widened. Widening is exact: 0.1f arrives as
// 0.10000000149011612 and narrows back to the same float.
xpc::Object makeFloat(float value) { return xpc::Object::createDouble(static_cast<double>(value)); }
xpc::Object makeDouble(double value) { return xpc::Object::createDouble(value); }

// A nested value under a container: encoding errors pass unchanged, any
// other error becomes an invalid-value error at the current coding path.
xpc::Object encodeNested(const EncodableRef& value, const XPCEncoder& encoder) {
  try {
    // The nested value gets a new encoder but continues the caller's path, so the key the
    // container has just added is part of any path reported from further down.
    return XPCEncoder::encodeContinuing(value, encoder.sharedPathHandle());
  } catch (const EncodingError&) {
    // This handler has to stand before the general one. An error from deep inside already names
    // its own value and path, and wrapping it at each level would replace them with those of the
    // outermost value.
    throw;
  } catch (const std::exception& error) {
    throw EncodingError(value.copy(), typeName(value.type()),
                        {encoder.codingPath(), QString::fromUtf8(error.what()), nullptr});
  }
}

// Raises an invalid-value error when `object` is not of the type a
// container writes into; the coder only passes objects it has just made.
void requireType(const xpc::Object& object, xpc::Type type, const XPCEncoder& encoder) {
  if (object.type() != type) {
    throw EncodingError(std::any(object), QStringLiteral("xpc::Object"),
                        {encoder.codingPath(), QStringLiteral("Internal error"), nullptr});
  }
}

class XPCUnkeyedEncodingContainer;

// Holds a handle to the dictionary and no record of what was written, so several containers made
// for one encoder write into the same dictionary. This relies on copies of an xpc::Object
// referring to one underlying object.
class XPCKeyedEncodingContainer final : public KeyedEncodingContainer {
 public:
  XPCKeyedEncodingContainer(std::shared_ptr<XPCEncoder> encoder, xpc::Object dictionary)
      : m_encoder(std::move(encoder)), m_underlyingMessage(std::move(dictionary)) {
    // Checks the member, not the parameter: `dictionary` and `encoder` have been moved from by the
    // time the body runs.
    requireType(m_underlyingMessage, xpc::Type::dictionary, *m_encoder);
  }

  CodingPath codingPath() const override { return m_encoder->codingPath(); }

  void encodeNil(const CodingKey& key) override { store(key, xpc::Object::createNull()); }
  void encodeBool(bool value, const CodingKey& key) override {
    // `scope` keeps the key on the shared path until the method returns, by an exception or
    // otherwise, so a sibling written next does not see it.
    XPCPathKey scope(*m_encoder, key);
    m_underlyingMessage.dictionarySetBool(keyBytes(key), value);
  }
  void encodeSigned(qint64 value, PrimitiveType, const CodingKey& key) override {
    store(key, makeSigned(value));
  }
  void encodeUnsigned(quint64 value, PrimitiveType, const CodingKey& key) override {
    store(key, makeUnsigned(value));
  }
  void encodeFloat(float value, const CodingKey& key) override { store(key, makeFloat(value)); }
  void encodeDouble(double value, const CodingKey& key) override { store(key, makeDouble(value)); }
  void encodeString(const QString& value, const CodingKey& key) override {
    store(key, XPCEncodingHelpers::encodeString(value));
  }
  void encodeValue(const EncodableRef& value, const CodingKey& key) override {
    XPCPathKey scope(*m_encoder, key);
    // The entry is set only once the nested value has been encoded in full. If encodeNested
    // throws, the dictionary is left as it was. The nested value uses this thread's key map too,
    // which does no harm because keyBytes answers by value.
    m_underlyingMessage.dictionarySetValue(keyBytes(key), encodeNested(value, *m_encoder));
  }

  std::unique_ptr<KeyedEncodingContainer> nestedContainer(const CodingKey& key) override {
    XPCPathKey scope(*m_encoder, key);
    xpc::Object dictionary = xpc::Object::createDictionary();
    // The child goes into its parent while still empty and is filled later through the container
    // returned. A nested container that is never written to thus still leaves an empty dictionary
    // under the key.
    m_underlyingMessage.dictionarySetValue(keyBytes(key), dictionary);
    return std::make_unique<XPCKeyedEncodingContainer>(m_encoder, dictionary);
  }
  std::unique_ptr<UnkeyedEncodingContainer> nestedUnkeyedContainer(const CodingKey& key) override;
  std::shared_ptr<Encoder> superEncoder() override { return superEncoder(XPCCodingKey::super()); }
  std::shared_ptr<Encoder> superEncoder(const CodingKey& key) override;

 private:
  void store(const CodingKey& key, const xpc::Object& object) {
    XPCPathKey scope(*m_encoder, key);
    m_underlyingMessage.dictionarySetValue(keyBytes(key), object);
  }

  std::shared_ptr<XPCEncoder> m_encoder;
  xpc::Object m_underlyingMessage;
};

class XPCUnkeyedEncodingContainer final : public UnkeyedEncodingContainer {
 public:
  XPCUnkeyedEncodingContainer(std::shared_ptr<XPCEncoder> encoder, xpc::Object array)
      : m_encoder(std::move(encoder)), m_underlyingMessage(std::move(array)) {
    requireType(m_underlyingMessage, xpc::Type::array, *m_encoder);
  }

  CodingPath codingPath() const override { return m_encoder->codingPath(); }
  // Read from the array itself and not counted here, so the number is right for each of several
  // containers over one array, and also after superEncoder has added its null.
  qsizetype count() const override { return static_cast<qsizetype>(m_underlyingMessage.arrayCount()); }

  void encodeNil() override {
    append([] { return xpc::Object::createNull(); });
  }
  void encodeBool(bool value) override {
    append([value] { return xpc::Object::createBool(value); });
  }
  void encodeSigned(qint64 value, PrimitiveType) override {
    append([value] { return makeSigned(value); });
  }
  void encodeUnsigned(quint64 value, PrimitiveType) override {
    append([value] { return makeUnsigned(value); });
  }
  void encodeFloat(float value) override {
    append([value] { return makeFloat(value); });
  }
  void encodeDouble(double value) override {
    append([value] { return makeDouble(value); });
  }
  void encodeString(const QString& value) override {
    append([&value] { return XPCEncodingHelpers::encodeString(value); });
  }
  void encodeValue(const EncodableRef& value) override {
    append([&] { return encodeNested(value, *m_encoder); });
  }

  std::unique_ptr<KeyedEncodingContainer> nestedContainer() override {
    XPCPathKey scope(*m_encoder, position());
    xpc::Object dictionary = xpc::Object::createDictionary();
    m_underlyingMessage.arrayAppend(dictionary);
    return std::make_unique<XPCKeyedEncodingContainer>(m_encoder, dictionary);
  }
  std::unique_ptr<UnkeyedEncodingContainer> nestedUnkeyedContainer() override {
    XPCPathKey scope(*m_encoder, position());
    xpc::Object array = xpc::Object::createArray();
    m_underlyingMessage.arrayAppend(array);
    return std::make_unique<XPCUnkeyedEncodingContainer>(m_encoder, array);
  }
  std::shared_ptr<Encoder> superEncoder() override;

 private:
  // The key of the next element: its position, counted from 0.
  qint64 position() const { return count(); }

  // Nothing is appended when making the object fails.
  template <class Make>
  void append(const Make& make) {
    // The position is read before make() runs. With 3 elements present, the path shows index 3
    // while the new one is being encoded; if make() throws, the array still has 3 and the next
    // attempt uses index 3 again.
    XPCPathKey scope(*m_encoder, position());
    m_underlyingMessage.arrayAppend(make());
  }

  std::shared_ptr<XPCEncoder> m_encoder;
  xpc::Object m_underlyingMessage;
};

// Leaves the destination to the closure, so one class serves the top-level value, a dictionary key
// and an array index. Writing twice calls the closure twice, and with the closures used here the
// later value replaces the earlier one.
class XPCSingleValueEncodingContainer final : public SingleValueEncodingContainer {
 public:
  using InsertionClosure = std::function<void(const xpc::Object&)>;

  XPCSingleValueEncodingContainer(std::shared_ptr<XPCEncoder> encoder, InsertionClosure insertionClosure)
      : m_encoder(std::move(encoder)), m_insertionClosure(std::move(insertionClosure)) {}

  CodingPath codingPath() const override { return m_encoder->codingPath(); }

  void encodeNil() override { m_insertionClosure(xpc::Object::createNull()); }
  void encodeBool(bool value) override { m_insertionClosure(xpc::Object::createBool(value)); }
  void encodeSigned(qint64 value, PrimitiveType) override { m_insertionClosure(makeSigned(value)); }
  void encodeUnsigned(quint64 value, PrimitiveType) override { m_insertionClosure(makeUnsigned(value)); }
  void encodeFloat(float value) override { m_insertionClosure(makeFloat(value)); }
  void encodeDouble(double value) override { m_insertionClosure(makeDouble(value)); }
  void encodeString(const QString& value) override {
    m_insertionClosure(XPCEncodingHelpers::encodeString(value));
  }
  // No key is added and errors pass unchanged.
  void encodeValue(const EncodableRef& value) override {
    // Calls encodeContinuing directly and not encodeNested, which is what lets errors of other
    // types through as they are. The closure runs only after the value has been encoded.
    m_insertionClosure(XPCEncoder::encodeContinuing(value, m_encoder->sharedPathHandle()));
  }

 private:
  std::shared_ptr<XPCEncoder> m_encoder;
  InsertionClosure m_insertionClosure;
};

// The super encoder of a keyed container: writes under its key only when
// used, each use replacing the previous one.
class XPCDictionaryReferencingEncoder final : public XPCEncoder {
 public:
  // Starts a path of its own from a copy. The parent's scope takes its key off the shared path as
  // soon as superEncoder returns, while this encoder may be used much later.
  XPCDictionaryReferencingEncoder(CodingPath codingPath, xpc::Object dictionary, CodingKey key)
      : XPCEncoder(std::move(codingPath)), m_xpcDictionary(std::move(dictionary)), m_key(std::move(key)) {}

  // The overrides do not go through the base class, so no container kind is recorded: asking
  // again, even for another kind, puts a new empty object under the key and does not end in
  // misuse().
  std::unique_ptr<KeyedEncodingContainer> container() override {
    xpc::Object dictionary = xpc::Object::createDictionary();
    m_xpcDictionary.dictionarySetValue(keyBytes(m_key), dictionary);
    return std::make_unique<XPCKeyedEncodingContainer>(shared_from_this(), dictionary);
  }
  std::unique_ptr<UnkeyedEncodingContainer> unkeyedContainer() override {
    xpc::Object array = xpc::Object::createArray();
    m_xpcDictionary.dictionarySetValue(keyBytes(m_key), array);
    return std::make_unique<XPCUnkeyedEncodingContainer>(shared_from_this(), array);
  }
  std::unique_ptr<SingleValueEncodingContainer> singleValueContainer() override {
    // The closure captures the dictionary handle and the finished key bytes, and nothing that
    // refers to this encoder. Until it is called the dictionary has no entry from it.
    return std::make_unique<XPCSingleValueEncodingContainer>(
        shared_from_this(),
        [dictionary = m_xpcDictionary, key = keyBytes(m_key)](const xpc::Object& value) mutable {
          dictionary.dictionarySetValue(key, value);
        });
  }

 private:
  xpc::Object m_xpcDictionary;
  CodingKey m_key;
};

// The super encoder of an unkeyed container: bound to the null element it
// appended, which each use replaces.
class XPCArrayReferencingEncoder final : public XPCEncoder {
 public:
  // The index is fixed when the encoder is made. It stays right because the containers here only
  // append to an array or replace an element, and never remove one.
  XPCArrayReferencingEncoder(CodingPath codingPath, xpc::Object array, std::size_t index)
      : XPCEncoder(std::move(codingPath)), m_xpcArray(std::move(array)), m_index(index) {}

  std::unique_ptr<KeyedEncodingContainer> container() override {
    xpc::Object dictionary = xpc::Object::createDictionary();
    m_xpcArray.arraySetValue(m_index, dictionary);
    return std::make_unique<XPCKeyedEncodingContainer>(shared_from_this(), dictionary);
  }
  std::unique_ptr<UnkeyedEncodingContainer> unkeyedContainer() override {
    xpc::Object array = xpc::Object::createArray();
    m_xpcArray.arraySetValue(m_index, array);
    return std::make_unique<XPCUnkeyedEncodingContainer>(shared_from_this(), array);
  }
  std::unique_ptr<SingleValueEncodingContainer> singleValueContainer() override {
    return std::make_unique<XPCSingleValueEncodingContainer>(
        shared_from_this(), [array = m_xpcArray, index = m_index](const xpc::Object& value) mutable {
          array.arraySetValue(index, value);
        });
  }

 private:
  xpc::Object m_xpcArray;
  std::size_t m_index;
};

// Defined down here because it needs the complete XPCUnkeyedEncodingContainer, which itself needs
// the complete keyed one.
std::unique_ptr<UnkeyedEncodingContainer> XPCKeyedEncodingContainer::nestedUnkeyedContainer(
    const CodingKey& key) {
  XPCPathKey scope(*m_encoder, key);
  xpc::Object array = xpc::Object::createArray();
  m_underlyingMessage.dictionarySetValue(keyBytes(key), array);
  return std::make_unique<XPCUnkeyedEncodingContainer>(m_encoder, array);
}

std::shared_ptr<Encoder> XPCKeyedEncodingContainer::superEncoder(const CodingKey& key) {
  XPCPathKey scope(*m_encoder, key);
  // codingPath() is read while `scope` still holds the key, so the copy given to the new encoder
  // includes it.
  return std::make_shared<XPCDictionaryReferencingEncoder>(m_encoder->codingPath(), m_underlyingMessage, key);
}

std::shared_ptr<Encoder> XPCUnkeyedEncodingContainer::superEncoder() {
  XPCPathKey scope(*m_encoder, position());
  // Taken before the append, so it is the index the null is about to get. In an array of 2 that is
  // 2; a later element goes to 3, and the super encoder can still replace element 2 after that.
  const std::size_t index = m_underlyingMessage.arrayCount();
  m_underlyingMessage.arrayAppend(xpc::Object::createNull());
  return std::make_shared<XPCArrayReferencingEncoder>(m_encoder->codingPath(), m_underlyingMessage, index);
}

// Asking for a second kind of container is treated as a programming error and not as an
// EncodingError: qFatal ends the process, so nothing can catch it and the callers need no path for
// going on.
[[noreturn]] void misuse(const char* request) {
  qFatal("XPCEncoder: %s requested against the container already chosen", request);
}

// The encoding that writes straight into the wire form. Values encode in
// nesting order: a container is written until its parent (or any
// container outside it) is written again, which ends it. A value that
// writes to a container after it has ended, or asks for a super encoder,
// is encoded again by the object-building encoder above, which allows any
// order.
class WireEncoding {
 public:
  explicit WireEncoding(std::shared_ptr<XPCCodingPath> path) : m_path(std::move(path)) {}

  xpc::WireWriter& writer() { return m_writer; }
  XPCCodingPath& path() { return *m_path; }
  CodingPath codingPath() const { return m_path->path(); }
  bool abandoned() const { return m_abandoned; }
  // There is no way back from this: reach() answers none from now on and the buffer is never
  // finished. The value is left to run to its end, with its writes ignored, before encode starts
  // it again.
  void abandon() { m_abandoned = true; }

  // Opens a container at the end of what is written and answers its id.
  std::uint64_t open(bool keyed) {
    const std::size_t begin = keyed ? m_writer.beginDictionary() : m_writer.beginArray();
    // Ids only grow and a new container goes on top, so ids rise from the outermost open container
    // to the innermost. The search in reach() depends on that order.
    m_open.push_back({m_nextId, begin, keyed, 0, {}});
    m_writer.noteDepth(static_cast<int>(m_open.size()));
    return m_nextId++;
  }

  // The open container `id` as the one written next, the containers inside
  // it ended; none (and the encoding abandoned) when it has ended.
  std::optional<std::size_t> reach(std::uint64_t id) {
    if (m_abandoned) return std::nullopt;
    // Walks outwards past the containers opened after `id`. With 1, 2 and 3 open, a write to 1
    // stops at level 1, closes 3 and then 2, and answers index 0. A write to 2 after that finds 1
    // on top, which is not 2, so the encoding is abandoned.
    std::size_t level = m_open.size();
    while (level > 0 && m_open[level - 1].id > id) --level;
    if (level == 0 || m_open[level - 1].id != id) {
      m_abandoned = true;
      return std::nullopt;
    }
    while (m_open.size() > level) closeInnermost();
    return level - 1;
  }

  // Where the next entry of the open container at `level` begins.
  void beginEntry(std::size_t level) {
    // Has to run before the key is written, as the offset recorded is that of the entry's start.
    // closeInnermost hands these offsets to the writer.
    if (m_open[level].keyed) m_open[level].entries.push_back(m_writer.size());
    ++m_open[level].count;
  }
  // Takes back the entry begun at `start`, with all it opened.
  void dropEntry(std::size_t level, std::size_t start) {
    // Containers the failed entry left open are discarded without being closed, since truncate
    // removes their bytes as well. The offset and the count go back too; otherwise the container's
    // end would be written for an entry that is no longer there.
    m_open.resize(level + 1);
    if (m_open[level].keyed) m_open[level].entries.pop_back();
    --m_open[level].count;
    m_writer.truncate(start);
  }
  std::size_t openCount() const { return m_open.size(); }

  // Ends what is still open, innermost first, so that each container's contents are complete when
  // it is ended itself. For a lone value such as an integer nothing is open and the buffer is
  // finished as it is.
  xpc::Object finish() {
    while (!m_open.empty()) closeInnermost();
    return m_writer.finish();
  }

 private:
  struct Open {
    std::uint64_t id;
    // What beginDictionary or beginArray answered, kept because the matching end call needs it.
    std::size_t begin;
    bool keyed;
    std::uint32_t count;
    std::vector<std::size_t> entries;  // of a dictionary
  };

  void closeInnermost() {
    Open& innermost = m_open.back();
    if (innermost.keyed) {
      m_writer.endDictionary(innermost.begin, innermost.entries);
    } else {
      m_writer.endArray(innermost.begin, innermost.count);
    }
    // The pop comes last: `innermost` refers into the vector and its entries are read by the call
    // above.
    m_open.pop_back();
  }

  std::shared_ptr<XPCCodingPath> m_path;
  xpc::WireWriter m_writer;
  std::vector<Open> m_open;
  // Counting from 1 leaves 0 free as the id of a container that was never opened. Containers
  // handed out after a refused entry carry it and match nothing.
  std::uint64_t m_nextId = 1;
  bool m_abandoned = false;
};

// The slot of one value: the top-level value, or an element or entry
// whose value encodes itself.
class WireValueEncoder final : public Encoder {
 public:
  WireValueEncoder(std::shared_ptr<WireEncoding> encoding) : m_encoding(std::move(encoding)) {}

  CodingPath codingPath() const override { return m_encoding->codingPath(); }
  const CodingUserInfo& userInfo() const override { return m_userInfo; }

  std::unique_ptr<KeyedEncodingContainer> container() override;
  std::unique_ptr<UnkeyedEncodingContainer> unkeyedContainer() override;
  std::unique_ptr<SingleValueEncodingContainer> singleValueContainer() override;

  // Asking for a keyed or unkeyed container is enough to count as writing, so an empty container
  // is a valid value. A single-value container counts only once a value has gone into it.
  bool wrote() const { return m_kind != XPCEncoder::ContainerKind::noContainer && m_written; }
  // The slot may be written while its value is being encoded, once.
  bool mayWrite() const { return m_active && !m_written; }
  void written() { m_written = true; }
  void end() { m_active = false; }
  WireEncoding& encoding() { return *m_encoding; }
  const std::shared_ptr<WireEncoding>& sharedEncoding() const { return m_encoding; }

 private:
  std::shared_ptr<WireEncoding> m_encoding;
  CodingUserInfo m_userInfo;
  XPCEncoder::ContainerKind m_kind = XPCEncoder::ContainerKind::noContainer;
  std::uint64_t m_container = 0;
  bool m_written = false;
  bool m_active = true;
};

// Encodes `value` into the slot at the end of what is written. A failure
// leaves the caller to take back what was written.
void encodeIntoSlot(const EncodableRef& value, const std::shared_ptr<WireEncoding>& encoding) {
  WireValueEncoder slot(encoding);
  try {
    // The value may open containers here and return without closing them. They stay open until an
    // outer container is written again or finish() runs.
    value.encode(slot);
  } catch (...) {
    slot.end();
    throw;
  }
  slot.end();
  // After abandonment an unwritten slot proves nothing, as writes were being refused. The error is
  // then left to the second run, where encodeContinuing makes the same check.
  if (!slot.wrote() && !encoding->abandoned()) {
    throw EncodingError(
        value.copy(), typeName(value.type()),
        {encoding->codingPath(),
         QStringLiteral("Top-level %1 did not encode any values.").arg(typeName(value.type())), nullptr});
  }
}

// A nested value under a container: encoding errors pass unchanged, any
// other error becomes an invalid-value error at the current coding path.
// Nothing stays written when it fails.
void encodeEntry(const EncodableRef& value, const std::shared_ptr<WireEncoding>& encoding, std::size_t level,
                 std::size_t start) {
  try {
    encodeIntoSlot(value, encoding);
  } catch (const EncodingError&) {
    // Dropped before the error goes on, so that a value which catches it can go on writing to the
    // same container without half an entry in between.
    encoding->dropEntry(level, start);
    throw;
  } catch (const std::exception& error) {
    encoding->dropEntry(level, start);
    throw EncodingError(value.copy(), typeName(value.type()),
                        {encoding->codingPath(), QString::fromUtf8(error.what()), nullptr});
  }
}

// Refers to its dictionary by id and not by its place in the stack, because that dictionary may
// have been ended since; each write asks reach() for the current place.
class WireKeyedContainer final : public KeyedEncodingContainer {
 public:
  WireKeyedContainer(std::shared_ptr<WireEncoding> encoding, std::uint64_t id)
      : m_encoding(std::move(encoding)), m_id(id) {}

  CodingPath codingPath() const override { return m_encoding->codingPath(); }

  void encodeNil(const CodingKey& key) override {
    // entry() has already put the key down, so the value must follow at once. When it answers none
    // neither is written. The other methods keep the same pairing.
    if (entry(key)) m_encoding->writer().writeNull();
  }
  void encodeBool(bool value, const CodingKey& key) override {
    if (entry(key)) m_encoding->writer().writeBool(value);
  }
  void encodeSigned(qint64 value, PrimitiveType, const CodingKey& key) override {
    if (entry(key)) m_encoding->writer().writeInt64(value);
  }
  void encodeUnsigned(quint64 value, PrimitiveType, const CodingKey& key) override {
    if (entry(key)) m_encoding->writer().writeUInt64(value);
  }
  void encodeFloat(float value, const CodingKey& key) override {
    if (entry(key)) m_encoding->writer().writeDouble(static_cast<double>(value));
  }
  void encodeDouble(double value, const CodingKey& key) override {
    if (entry(key)) m_encoding->writer().writeDouble(value);
  }
  void encodeString(const QString& value, const CodingKey& key) override {
    if (entry(key)) m_encoding->writer().writeString(value);
  }
  void encodeValue(const EncodableRef& value, const CodingKey& key) override {
    // Taken before entry() writes the key, so that taking back a failed value takes its key with
    // it.
    const std::size_t start = m_encoding->writer().size();
    const std::optional<std::size_t> level = entry(key);
    if (!level) return;
    // Added only after entry() has succeeded, and held while encodeEntry runs, so an error it
    // wraps there reports this key.
    XPCPathKey scope(m_encoding->path(), key);
    encodeEntry(value, m_encoding, *level, start);
  }

  std::unique_ptr<KeyedEncodingContainer> nestedContainer(const CodingKey& key) override {
    // The encoding is already abandoned here, but the value still expects a container. Id 0 gives
    // it one whose writes are ignored.
    if (!entry(key)) return std::make_unique<WireKeyedContainer>(m_encoding, 0);
    return std::make_unique<WireKeyedContainer>(m_encoding, m_encoding->open(true));
  }
  std::unique_ptr<UnkeyedEncodingContainer> nestedUnkeyedContainer(const CodingKey& key) override;
  std::shared_ptr<Encoder> superEncoder() override { return abandonedEncoder(); }
  std::shared_ptr<Encoder> superEncoder(const CodingKey&) override { return abandonedEncoder(); }

 private:
  // Begins the entry under `key`; none when the encoding is abandoned.
  std::optional<std::size_t> entry(const CodingKey& key) {
    const std::optional<std::size_t> level = m_encoding->reach(m_id);
    if (!level) return std::nullopt;
    m_encoding->beginEntry(*level);
    m_encoding->writer().writeKey(key.stringValue);
    return level;
  }
  std::shared_ptr<Encoder> abandonedEncoder() {
    // Bytes can only be added at the end, whereas a super encoder may be used at any later time.
    // The value gets a detached encoder to carry on with, whose result is dropped, as the second
    // run builds the real one.
    m_encoding->abandon();
    return std::make_shared<XPCEncoder>(CodingPath());
  }

  std::shared_ptr<WireEncoding> m_encoding;
  std::uint64_t m_id;
};

class WireUnkeyedContainer final : public UnkeyedEncodingContainer {
 public:
  WireUnkeyedContainer(std::shared_ptr<WireEncoding> encoding, std::uint64_t id)
      : m_encoding(std::move(encoding)), m_id(id) {}

  CodingPath codingPath() const override { return m_encoding->codingPath(); }
  qsizetype count() const override { return m_count; }

  void encodeNil() override {
    if (element()) m_encoding->writer().writeNull();
  }
  void encodeBool(bool value) override {
    if (element()) m_encoding->writer().writeBool(value);
  }
  void encodeSigned(qint64 value, PrimitiveType) override {
    if (element()) m_encoding->writer().writeInt64(value);
  }
  void encodeUnsigned(quint64 value, PrimitiveType) override {
    if (element()) m_encoding->writer().writeUInt64(value);
  }
  void encodeFloat(float value) override {
    if (element()) m_encoding->writer().writeDouble(static_cast<double>(value));
  }
  void encodeDouble(double value) override {
    if (element()) m_encoding->writer().writeDouble(value);
  }
  void encodeString(const QString& value) override {
    if (element()) m_encoding->writer().writeString(value);
  }
  void encodeValue(const EncodableRef& value) override {
    const std::size_t start = m_encoding->writer().size();
    // Read before element() advances the count: for the third element it is 2, the index shown on
    // the path.
    const qint64 position = m_count;
    const std::optional<std::size_t> level = element();
    if (!level) return;
    XPCPathKey scope(m_encoding->path(), position);
    try {
      encodeEntry(value, m_encoding, *level, start);
    } catch (...) {
      // encodeEntry has taken the element out of the buffer, so the count moves back with it and
      // the next element reports the same position.
      --m_count;
      throw;
    }
  }

  std::unique_ptr<KeyedEncodingContainer> nestedContainer() override {
    if (!element()) return std::make_unique<WireKeyedContainer>(m_encoding, 0);
    return std::make_unique<WireKeyedContainer>(m_encoding, m_encoding->open(true));
  }
  std::unique_ptr<UnkeyedEncodingContainer> nestedUnkeyedContainer() override {
    if (!element()) return std::make_unique<WireUnkeyedContainer>(m_encoding, 0);
    return std::make_unique<WireUnkeyedContainer>(m_encoding, m_encoding->open(false));
  }
  std::shared_ptr<Encoder> superEncoder() override {
    m_encoding->abandon();
    return std::make_shared<XPCEncoder>(CodingPath());
  }

 private:
  // The counterpart of entry() without a key: the element's value has to be written straight after
  // it.
  std::optional<std::size_t> element() {
    const std::optional<std::size_t> level = m_encoding->reach(m_id);
    if (!level) return std::nullopt;
    m_encoding->beginEntry(*level);
    ++m_count;
    return level;
  }

  std::shared_ptr<WireEncoding> m_encoding;
  std::uint64_t m_id;
  qsizetype m_count = 0;
};

std::unique_ptr<UnkeyedEncodingContainer> WireKeyedContainer::nestedUnkeyedContainer(const CodingKey& key) {
  if (!entry(key)) return std::make_unique<WireUnkeyedContainer>(m_encoding, 0);
  return std::make_unique<WireUnkeyedContainer>(m_encoding, m_encoding->open(false));
}

class WireSingleValueContainer final : public SingleValueEncodingContainer {
 public:
  explicit WireSingleValueContainer(WireValueEncoder& slot)
      : m_slot(slot), m_encoding(slot.sharedEncoding()) {}

  CodingPath codingPath() const override { return m_encoding->codingPath(); }

  void encodeNil() override {
    if (slot()) m_encoding->writer().writeNull();
  }
  void encodeBool(bool value) override {
    if (slot()) m_encoding->writer().writeBool(value);
  }
  void encodeSigned(qint64 value, PrimitiveType) override {
    if (slot()) m_encoding->writer().writeInt64(value);
  }
  void encodeUnsigned(quint64 value, PrimitiveType) override {
    if (slot()) m_encoding->writer().writeUInt64(value);
  }
  void encodeFloat(float value) override {
    if (slot()) m_encoding->writer().writeDouble(static_cast<double>(value));
  }
  void encodeDouble(double value) override {
    if (slot()) m_encoding->writer().writeDouble(value);
  }
  void encodeString(const QString& value) override {
    if (slot()) m_encoding->writer().writeString(value);
  }
  // No key is added and errors pass unchanged.
  void encodeValue(const EncodableRef& value) override {
    // The value gets a slot of its own at the same place in the buffer. Since slot() has marked
    // this one as written, writing again after the nested value abandons the encoding.
    if (slot()) encodeIntoSlot(value, m_encoding);
  }

 private:
  // Whether the value may be written now: only while the slot's value is
  // being encoded, with nothing opened since, and once.
  bool slot() {
    if (m_encoding->abandoned()) return false;
    // A second write cannot replace bytes already in the buffer, and with another container open
    // the end of the buffer is no longer this slot's place. Both cases are left to the object
    // route, where a second write replaces the first.
    if (!m_slot.mayWrite() || m_encoding->openCount() != m_openCount) {
      m_encoding->abandon();
      return false;
    }
    m_slot.written();
    return true;
  }

  WireValueEncoder& m_slot;
  std::shared_ptr<WireEncoding> m_encoding;
  // Initialised from m_encoding, so it must stay declared after it: members are initialised in the
  // order of declaration.
  const std::size_t m_openCount = m_encoding->openCount();
};

std::unique_ptr<KeyedEncodingContainer> WireValueEncoder::container() {
  if (m_kind == XPCEncoder::ContainerKind::noContainer) {
    m_kind = XPCEncoder::ContainerKind::keyed;
    if (mayWrite()) {
      m_written = true;
      m_container = m_encoding->open(true);
    } else {
      m_encoding->abandon();
    }
  } else if (m_kind != XPCEncoder::ContainerKind::keyed) {
    misuse("a keyed container");
  }
  // A repeated request for the same kind opens nothing and answers another container with the same
  // id, so both write to one dictionary.
  return std::make_unique<WireKeyedContainer>(m_encoding, m_container);
}

std::unique_ptr<UnkeyedEncodingContainer> WireValueEncoder::unkeyedContainer() {
  if (m_kind == XPCEncoder::ContainerKind::noContainer) {
    m_kind = XPCEncoder::ContainerKind::unkeyed;
    if (mayWrite()) {
      m_written = true;
      m_container = m_encoding->open(false);
    } else {
      m_encoding->abandon();
    }
  } else if (m_kind != XPCEncoder::ContainerKind::unkeyed) {
    misuse("an unkeyed container");
  }
  return std::make_unique<WireUnkeyedContainer>(m_encoding, m_container);
}

std::unique_ptr<SingleValueEncodingContainer> WireValueEncoder::singleValueContainer() {
  // Unlike the other two kinds, a single-value container can be asked for just once; a second
  // request is misuse even though the kind is the same.
  if (m_kind != XPCEncoder::ContainerKind::noContainer) misuse("a single-value container");
  m_kind = XPCEncoder::ContainerKind::singleValue;
  return std::make_unique<WireSingleValueContainer>(*this);
}

}  // namespace

const CodingKey& XPCCodingKey::super() {
  // Made on first use, which C++ guarantees happens once even with several threads, and kept until
  // the program ends, so the reference may be held.
  static const CodingKey key(0, QStringLiteral("super"));
  return key;
}

xpc::Object XPCEncodingHelpers::encodeString(const QString& text) {
  return xpc::Object::createString(text.toUtf8());
}

CodingPath XPCCodingPath::path() const {
  CodingPath path = m_base;
  path.reserve(path.size() + m_steps.size());
  // Index steps become real keys only here, so walking an array makes none unless a path is asked
  // for. A base of [a] with the steps b and index 2 gives a, b and the key for 2. Each call builds
  // the whole path anew.
  for (const Step& step : m_steps)
    path.push_back(step.key ? *step.key : XPCCodingKey::withIntValue(step.index));
  return path;
}

XPCEncoder::XPCEncoder(CodingPath codingPath)
    : m_codingPath(std::make_shared<XPCCodingPath>(std::move(codingPath))) {}

// Shares the path with whoever passed it: keys added through one encoder show up in the other. The
// constructor above starts a separate path.
XPCEncoder::XPCEncoder(std::shared_ptr<XPCCodingPath> path) : m_codingPath(std::move(path)) {}

xpc::Object XPCEncoder::encode(const EncodableRef& value, CodingPath codingPath) {
  auto path = std::make_shared<XPCCodingPath>(std::move(codingPath));
  {
    // In a block of its own so that this reference to the wire buffer is let go before the second
    // run starts to build objects.
    const auto encoding = std::make_shared<WireEncoding>(path);
    // An error thrown by the value leaves from here, with no second run. Only abandonment leads to
    // one.
    encodeIntoSlot(value, encoding);
    if (!encoding->abandoned()) return encoding->finish();
  }
  return encodeContinuing(value, std::move(path));
}

void XPCEncoder::forEachRunInParallel(std::size_t count, const std::function<void(std::size_t)>& body) {
  std::vector<std::size_t> indexes(count);
  for (std::size_t i = 0; i < count; ++i) indexes[i] = i;
  // `body` is captured by reference, which relies on parallelMap having finished its calls before
  // it returns. Each index from 0 to count - 1 is one item, and a count of 0 passes an empty list.
  parallelMap(indexes, [&body](std::size_t index) { body(index); });
}

std::optional<xpc::Object> XPCEncoder::joinRuns(std::vector<std::optional<xpc::Object>> runs) {
  std::vector<xpc::Object> arrays;
  arrays.reserve(runs.size());
  for (std::optional<xpc::Object>& run : runs) {
    // One missing run spoils the whole result, so nothing is joined. Answering none, here or when
    // the writer refuses the arrays, leaves it to the caller to encode in another way.
    if (!run) return std::nullopt;
    arrays.push_back(*std::move(run));
  }
  xpc::WireWriter writer;
  if (!writer.writeJoinedArrays(arrays)) return std::nullopt;
  return writer.finish();
}

xpc::Object XPCEncoder::encodeContinuing(const EncodableRef& value, std::shared_ptr<XPCCodingPath> path) {
  // Has to be owned by a shared_ptr, since the container methods call shared_from_this().
  auto encoder = std::make_shared<XPCEncoder>(std::move(path));
  value.encode(*encoder);
  if (!encoder->m_topLevelContainer) {
    // The containers have taken their keys off again: this is the path given.
    throw EncodingError(
        value.copy(), typeName(value.type()),
        {encoder->codingPath(),
         QStringLiteral("Top-level %1 did not encode any values.").arg(typeName(value.type())), nullptr});
  }
  return *encoder->m_topLevelContainer;
}

std::unique_ptr<KeyedEncodingContainer> XPCEncoder::container() {
  if (m_containerKind == ContainerKind::noContainer) {
    // Set before anything is written, so a value that asks for a container and adds nothing
    // encodes as an empty dictionary and passes the check in encodeContinuing.
    m_topLevelContainer = xpc::Object::createDictionary();
    m_containerKind = ContainerKind::keyed;
  } else if (m_containerKind != ContainerKind::keyed) {
    misuse("a keyed container");
  }
  // Asked for again, this wraps the same top-level object, so the entries of both containers end
  // up together.
  return std::make_unique<XPCKeyedEncodingContainer>(shared_from_this(), *m_topLevelContainer);
}

std::unique_ptr<UnkeyedEncodingContainer> XPCEncoder::unkeyedContainer() {
  if (m_containerKind == ContainerKind::noContainer) {
    m_topLevelContainer = xpc::Object::createArray();
    m_containerKind = ContainerKind::unkeyed;
  } else if (m_containerKind != ContainerKind::unkeyed) {
    misuse("an unkeyed container");
  }
  return std::make_unique<XPCUnkeyedEncodingContainer>(shared_from_this(), *m_topLevelContainer);
}

std::unique_ptr<SingleValueEncodingContainer> XPCEncoder::singleValueContainer() {
  if (m_containerKind != ContainerKind::noContainer) misuse("a single-value container");
  // Only the kind is recorded here. m_topLevelContainer stays empty until the closure runs, so a
  // value that takes this container and writes nothing is reported as having encoded no values.
  m_containerKind = ContainerKind::singleValue;
  // The container holds its encoder, so the closure may refer to it weakly.
  std::weak_ptr<XPCEncoder> weak = shared_from_this();
  return std::make_unique<XPCSingleValueEncodingContainer>(shared_from_this(),
                                                           [weak](const xpc::Object& value) {
                                                             if (auto encoder = weak.lock())
                                                               encoder->m_topLevelContainer = value;
                                                           });
}

}  // namespace vantry
