#include "platform/xpc/Wire.h"

#include "platform/xpc/LargeBuffer.h"
#include "platform/xpc/ObjectNode.h"
#include "platform/xpc/WireFormat.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace xpc {

using namespace wire;

namespace {

// Strings and received containers this large are written from where they
// are rather than copied into a part.
constexpr std::size_t kPassedOnLength = 64 * 1024;
// The buffer a frame is written through: large enough that a part costs
// few system calls (the socket takes about this much at a time anyway),
// small enough to stay in cache between being filled and being sent, and
// small beside a service's resting size, since both buffers are written
// whole by any large answer. It must hold anything below kPassedOnLength.
constexpr std::size_t kPartLength = 256 * 1024;
// Views are handed on before they pile up, so the bytes keep flowing.
constexpr std::size_t kMaxParts = 64;

// The writer's sink said stop.
struct Stopped {};

}  // namespace

// The received bytes of a container that can be written as they are: still
// unread, and shallow enough at `depth`; else empty.
std::string_view Wire::verbatim(const Object& object, int depth) {
  // Most containers being sent were built here, not received.
  if (!object.m_node || !object.m_node->received) return {};
  const std::string_view bytes = object.m_node->receivedBytes();
  if (bytes.empty() || depth + object.m_node->receivedHeight > kMaxDepth) return {};
  return bytes;
}

// Payload size of `object` (without the frame header), or an error.
std::uint64_t Wire::encodedSize(const Object& object, int depth, bool& produced) {
  if (depth > kMaxDepth) throw Error("object nested too deeply to send");
  switch (object.type()) {
    case Type::null:
    case Type::boolean:
      return 1;
    case Type::int64:
    case Type::uint64:
    case Type::doubleValue:
      return 9;
    case Type::string:
    case Type::data:
      return 5 + std::uint64_t(object.m_bytes.size());
    case Type::array: {
      if (const ArrayProducer* producer = object.m_node->unproduced()) {
        if (depth + 1 + producer->height() > kMaxDepth) throw Error("object nested too deeply to send");
        if (!producer->holdsPieces()) produced = true;
        return 5 + producer->encodedSize();
      }
      if (const std::string_view bytes = verbatim(object, depth); !bytes.empty()) return bytes.size();
      std::uint64_t size = 5;
      for (const Object& element : std::get<Array>(object.m_node->get())) {
        size += encodedSize(element, depth + 1, produced);
        if (size > kMaxArrivingFrameLength) throw Error("object too large to send");
      }
      return size;
    }
    case Type::dictionary: {
      if (const std::string_view bytes = verbatim(object, depth); !bytes.empty()) return bytes.size();
      std::uint64_t size = 5;
      for (const auto& [key, value] : std::get<Dictionary>(object.m_node->get())) {
        size += 4 + std::uint64_t(key.size()) + encodedSize(value, depth + 1, produced);
        if (size > kMaxArrivingFrameLength) throw Error("object too large to send");
      }
      return size;
    }
  }
  return 1;
}

// Writes into one buffer that holds the whole frame, or through a bounded
// buffer handed to a sink in parts as it fills.
class Wire::Writer {
 public:
  explicit Writer(char* out) : m_part(out), m_out(out) {}
  // Fills two buffers of `capacity` in turn, so that the sink may still be
  // using one while the other fills.
  Writer(std::size_t capacity, const PartSink& sink) : m_capacity(capacity), m_sink(&sink) {
    m_part = m_out = buffer(0);
    m_end = m_out + capacity;
  }
  ~Writer() {
    // Large buffers are kept for the next large frame: fresh ones would
    // take their pages again each time.
    if (m_capacity == kPartLength) {
      const std::lock_guard lock(s_keptMutex);
      for (int i = 0; i < 2; ++i) {
        if (m_buffers[i] && !s_kept[i]) s_kept[i] = std::move(m_buffers[i]);
      }
    }
  }
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;

  static void releaseKept() {
    std::unique_ptr<char[]> released[2];
    const std::lock_guard lock(s_keptMutex);
    for (int i = 0; i < 2; ++i) released[i] = std::move(s_kept[i]);
  }

  void byte(std::uint8_t value) {
    room(1);
    *m_out++ = static_cast<char>(value);
  }
  void u32(std::uint32_t value) {
    room(4);
    writeU32(m_out, value);
    m_out += 4;
  }
  void u64(std::uint64_t value) {
    room(8);
    writeU64(m_out, value);
    m_out += 8;
  }
  // Large bytes through a sink are handed on as a view; they outlive the
  // writing.
  void raw(std::string_view bytes) {
    if (m_sink && bytes.size() >= kPassedOnLength) return view(bytes);
    room(bytes.size());
    std::memcpy(m_out, bytes.data(), bytes.size());
    m_out += bytes.size();
  }
  // Bytes that do not outlive the call, copied through the parts.
  void copy(std::string_view bytes) {
    while (!bytes.empty()) {
      const std::size_t count = m_sink ? std::min(bytes.size(), m_capacity) : bytes.size();
      room(count);
      std::memcpy(m_out, bytes.data(), count);
      m_out += count;
      bytes.remove_prefix(count);
    }
  }
  void bytes(const QByteArray& value) {
    u32(static_cast<std::uint32_t>(value.size()));
    raw(std::string_view(value.constData(), static_cast<std::size_t>(value.size())));
  }

  // Hands everything written so far to the sink, and goes on in the other
  // buffer.
  void flush() {
    endPart();
    if (m_parts.empty()) return;
    if (!(*m_sink)(m_parts)) throw Stopped();
    m_parts.clear();
    m_current ^= 1;
    m_part = m_out = buffer(m_current);
    m_end = m_out + m_capacity;
  }
  // Tells the sink that nothing more comes.
  void finish() {
    flush();
    if (!(*m_sink)(m_parts)) throw Stopped();
  }

 private:
  void room(std::size_t count) {
    if (m_sink && std::size_t(m_end - m_out) < count) flush();
  }
  char* buffer(int index) {
    if (!m_buffers[index] && m_capacity == kPartLength) {
      const std::lock_guard lock(s_keptMutex);
      m_buffers[index] = std::move(s_kept[index]);
    }
    if (!m_buffers[index]) m_buffers[index] = std::make_unique_for_overwrite<char[]>(m_capacity);
    return m_buffers[index].get();
  }
  void endPart() {
    if (m_out != m_part) m_parts.emplace_back(m_part, std::size_t(m_out - m_part));
    m_part = m_out;
  }
  void view(std::string_view bytes) {
    endPart();
    m_parts.push_back(bytes);
    if (m_parts.size() >= kMaxParts) flush();
  }

  // Shared by the threads that send, so that one call lets go of them all
  // however many pool threads wrote a large frame.
  static std::mutex s_keptMutex;
  static std::unique_ptr<char[]> s_kept[2];

  const std::size_t m_capacity = 0;
  std::unique_ptr<char[]> m_buffers[2];
  int m_current = 0;
  char* m_end = nullptr;
  char* m_part;  // where the bytes not yet among the parts begin
  char* m_out;
  const PartSink* const m_sink = nullptr;
  std::vector<std::string_view> m_parts;
};

std::mutex Wire::Writer::s_keptMutex;
std::unique_ptr<char[]> Wire::Writer::s_kept[2];

void Wire::releaseKeptBuffers() { Writer::releaseKept(); }

void Wire::write(Writer& writer, const Object& object, int depth) {
  switch (object.type()) {
    case Type::null:
      writer.byte(kNull);
      break;
    case Type::boolean:
      writer.byte(object.m_scalar != 0 ? kTrue : kFalse);
      break;
    case Type::int64:
      writer.byte(kInt64);
      writer.u64(object.m_scalar);
      break;
    case Type::uint64:
      writer.byte(kUInt64);
      writer.u64(object.m_scalar);
      break;
    case Type::doubleValue:
      // The scalar is the double's bits.
      writer.byte(kDouble);
      writer.u64(object.m_scalar);
      break;
    case Type::string:
      writer.byte(kString);
      writer.bytes(object.m_bytes);
      break;
    case Type::data:
      writer.byte(kData);
      writer.bytes(object.m_bytes);
      break;
    case Type::array: {
      if (const ArrayProducer* producer = object.m_node->unproduced()) {
        writer.byte(kArray);
        writer.u32(producer->count());
        const bool held = producer->holdsPieces();
        producer->write([&](std::string_view piece) {
          held ? writer.raw(piece) : writer.copy(piece);
          return true;
        });
        break;
      }
      if (const std::string_view bytes = verbatim(object, depth); !bytes.empty()) return writer.raw(bytes);
      const Array& array = std::get<Array>(object.m_node->get());
      writer.byte(kArray);
      writer.u32(static_cast<std::uint32_t>(array.size()));
      for (const Object& element : array) write(writer, element, depth + 1);
      break;
    }
    case Type::dictionary: {
      if (const std::string_view bytes = verbatim(object, depth); !bytes.empty()) return writer.raw(bytes);
      const Dictionary& dictionary = std::get<Dictionary>(object.m_node->get());
      writer.byte(kDictionary);
      writer.u32(static_cast<std::uint32_t>(dictionary.size()));
      for (const auto& [key, value] : dictionary) {
        writer.bytes(key);
        write(writer, value, depth + 1);
      }
      break;
    }
  }
}

namespace {

// Checks a whole payload without building anything, and notes whether its
// bytes are canonical (every dictionary in strictly ascending key order),
// which lets its containers be kept in wire form until read.
//
// It reads every byte of the largest diff results, mostly while they still
// arrive, and has to keep pace with the socket. So the bytes known to be
// there never reach past the payload's end, and one compare per read tells
// both that they are within the payload and that they have arrived; the
// place being read is passed along rather than kept in the checker, so that
// it stays in a register; and scalars are checked in their container's
// loop, only containers costing a call.
class Checker {
 public:
  // `arrival` or `receive`, when given, tells how much of the bytes is
  // there yet.
  Checker(const std::uint8_t* data, const std::uint8_t* end, const Wire::Arrival* arrival,
          const Wire::Receive* receive)
      : m_start(data),
        m_data(data),
        m_end(end),
        m_available(arrival || receive ? data : end),
        m_arrival(arrival),
        m_receive(receive) {}

  std::size_t remaining() const { return static_cast<std::size_t>(m_end - m_data); }
  bool canonical() const { return m_canonical; }

  std::uint8_t byte() {
    need(m_data, 1);
    return *m_data++;
  }

  // Where each large container ends, by where it begins: reading a
  // container in wire form steps over its elements, which would otherwise
  // walk through the whole of every large one again at each level.
  std::unordered_map<std::size_t, std::size_t> takeLargeExtents() { return std::move(m_largeExtents); }

  // The nesting height of the object: 0 for a scalar or an empty container.
  int object(int depth) {
    int height = 0;
    m_data = object(m_data, depth, height);
    return height;
  }

 private:
  using Bytes = const std::uint8_t*;

  static constexpr std::size_t kLargeContainer = 4096;
  // Longer texts are searched for a NUL by the library; shorter ones are
  // at most two words.
  static constexpr std::size_t kShortText = 16;
  // Keys that agree this far are compared by the library.
  static constexpr std::size_t kShortKey = 16;

  // Where the object at `at` ends; its height into `height`.
  [[gnu::always_inline]] Bytes object(Bytes at, int depth, int& height) {
    if (depth > Wire::kMaxDepth) throw Wire::Error("nesting too deep");
    need(at, 1);
    const Bytes begin = at;
    height = 0;
    switch (*at++) {
      case kNull:
      case kFalse:
      case kTrue:
        return at;
      case kInt64:
      case kUInt64:
      case kDouble:
        return skip(at, 8);
      case kString: {
        std::string_view value;
        return text(at, value);
      }
      case kData: {
        std::uint32_t length = 0;
        at = u32(at, length);
        return skip(at, length);
      }
      case kArray:
        return ended(begin, array(at, depth, height));
      case kDictionary:
        return ended(begin, dictionary(at, depth, height));
      default:
        throw Wire::Error("unknown tag");
    }
  }
  // Calls, with `object` inlined into their loops; `at` is past the tag.
  [[gnu::noinline]] Bytes array(Bytes at, int depth, int& height) {
    std::uint32_t count = 0;
    at = u32(at, count);
    // Every element takes at least one byte.
    bound(at, count);
    for (std::uint32_t i = 0; i < count; ++i) {
      int element = 0;
      at = object(at, depth + 1, element);
      height = std::max(height, 1 + element);
    }
    return at;
  }
  [[gnu::noinline]] Bytes dictionary(Bytes at, int depth, int& height) {
    std::uint32_t count = 0;
    at = u32(at, count);
    // Every entry takes at least a key length and a tag.
    bound(at, std::uint64_t(count) * 5);
    const std::size_t first = m_keys.size();
    bool ascending = true;
    for (std::uint32_t i = 0; i < count; ++i) {
      std::string_view key;
      at = text(at, key);
      if (m_keys.size() > first && !before(m_keys.back(), key)) ascending = false;
      m_keys.push_back(key);
      int value = 0;
      at = object(at, depth + 1, value);
      height = std::max(height, 1 + value);
    }
    if (!ascending) {
      m_canonical = false;
      const auto begin = m_keys.begin() + static_cast<std::ptrdiff_t>(first);
      std::sort(begin, m_keys.end());
      if (std::adjacent_find(begin, m_keys.end()) != m_keys.end())
        throw Wire::Error("repeated dictionary key");
    }
    m_keys.resize(first);
    return at;
  }
  // The end of the container that began at `begin`, noted when large.
  Bytes ended(Bytes begin, Bytes end) {
    if (std::size_t(end - begin) >= kLargeContainer)
      m_largeExtents.emplace(std::size_t(begin - m_start), std::size_t(end - m_start));
    return end;
  }

  void bound(Bytes at, std::uint64_t count) const {
    if (count > std::uint64_t(m_end - at)) throw Wire::Error("truncated payload");
  }
  // The `count` bytes at `at`, there to be read.
  void need(Bytes at, std::uint64_t count) {
    if (count > std::uint64_t(m_available - at)) [[unlikely]]
      awaitWithin(at, count);
  }
  [[gnu::noinline]] void awaitWithin(Bytes at, std::uint64_t count) {
    bound(at, count);
    const Bytes until = at + count;
    while (m_receive) {
      if (arrived((*m_receive)()) >= until) return;
    }
    for (;;) {
      const std::size_t known = m_arrival->load(std::memory_order_acquire);
      if (arrived(known) >= until) return;
      m_arrival->wait(known, std::memory_order_acquire);
    }
  }
  // Where the bytes there end, `count` of them having arrived; never
  // beyond the payload, which the one compare of `need` relies on.
  Bytes arrived(std::size_t count) {
    if (count == Wire::kEnded) throw Wire::Error("stream ended inside a frame");
    m_available = m_start + std::min(count, std::size_t(m_end - m_start));
    return m_available;
  }
  Bytes skip(Bytes at, std::uint64_t count) {
    need(at, count);
    return at + count;
  }
  [[gnu::always_inline]] Bytes u32(Bytes at, std::uint32_t& value) {
    need(at, 4);
    value = readU32(at);
    return at + 4;
  }
  [[gnu::always_inline]] Bytes text(Bytes at, std::string_view& value) {
    std::uint32_t length = 0;
    at = u32(at, length);
    need(at, length);
    if (holdsNul(at, length)) throw Wire::Error("NUL inside a string");
    value = std::string_view(reinterpret_cast<const char*>(at), length);
    return at + length;
  }

  // Keys and most values are short, for which a call of the library's
  // search costs more than looking at a word or two.
  [[gnu::always_inline]] static bool holdsNul(Bytes data, std::size_t length) {
    if (length > kShortText) return std::memchr(data, 0, length) != nullptr;
    // Two words, or two halves of one, overlapping when shorter.
    if (length >= 8)
      return (zerosIn(load<std::uint64_t>(data)) | zerosIn(load<std::uint64_t>(data + length - 8))) != 0;
    if (length >= 4)
      return (zerosIn(load<std::uint32_t>(data)) | zerosIn(load<std::uint32_t>(data + length - 4))) != 0;
    for (std::size_t i = 0; i < length; ++i) {
      if (data[i] == 0) return true;
    }
    return false;
  }
  template <class Word>
  static Word load(Bytes data) {
    Word word;
    std::memcpy(&word, data, sizeof word);
    return word;
  }
  // Not zero when one of the word's bytes is (exactly, whatever the
  // others).
  template <class Word>
  static Word zerosIn(Word word) {
    constexpr Word ones = Word(~Word(0)) / 0xFF;
    return Word((word - ones) & ~word & Word(ones << 7));
  }
  // Whether `a` sorts before `b`, as std::string_view's compare tells:
  // keys are short and mostly differ in their first bytes, too soon for a
  // call of the library's compare to pay.
  static bool before(std::string_view a, std::string_view b) {
    const std::size_t common = std::min({a.size(), b.size(), kShortKey});
    for (std::size_t i = 0; i < common; ++i) {
      if (a[i] != b[i]) return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[i]);
    }
    return common == kShortKey ? a < b : a.size() < b.size();
  }

  const Bytes m_start;
  // Where the next read begins, for reads by the caller.
  Bytes m_data;
  const Bytes m_end;
  // Never beyond `m_end`.
  Bytes m_available;
  const Wire::Arrival* const m_arrival;
  const Wire::Receive* const m_receive;
  bool m_canonical = true;
  std::unordered_map<std::size_t, std::size_t> m_largeExtents;
  // The keys of the dictionaries open on the way down.
  std::vector<std::string_view> m_keys;
};

// Where the object at `data` ends, in a payload already checked.
const std::uint8_t* skipObject(const std::uint8_t* data) {
  switch (*data++) {
    case kInt64:
    case kUInt64:
    case kDouble:
      return data + 8;
    case kString:
    case kData:
      return data + 4 + readU32(data);
    case kArray: {
      const std::uint32_t count = readU32(data);
      data += 4;
      for (std::uint32_t i = 0; i < count; ++i) data = skipObject(data);
      return data;
    }
    case kDictionary: {
      const std::uint32_t count = readU32(data);
      data += 4;
      for (std::uint32_t i = 0; i < count; ++i) data = skipObject(data + 4 + readU32(data));
      return data;
    }
    default:
      return data;
  }
}

}  // namespace

const std::uint8_t* Wire::skipReceived(const ReceivedPayload& payload, const std::uint8_t* data) {
  if (*data != kArray && *data != kDictionary) return skipObject(data);
  const auto* const base = reinterpret_cast<const std::uint8_t*>(payload.payload.constData());
  const auto large = payload.largeExtents.find(std::size_t(data - base));
  return large != payload.largeExtents.end() ? base + large->second : skipObject(data);
}

QByteArray ReceivedPayload::key(std::string_view bytes) const {
  std::lock_guard lock(keysMutex);
  const auto known = keys.find(bytes);
  if (known != keys.end()) return known->second;
  QByteArray value(bytes.data(), static_cast<qsizetype>(bytes.size()));
  keys.emplace(bytes, value);
  return value;
}

// The object at `data` in a payload already checked; a container stays in
// wire form.
Object Wire::receivedObject(const std::shared_ptr<const ReceivedPayload>& payload, const std::uint8_t*& data,
                            int height) {
  const auto* const base = reinterpret_cast<const std::uint8_t*>(payload->payload.constData());
  const std::uint8_t* const begin = data;
  switch (*data) {
    case kNull:
      ++data;
      return Object::createNull();
    case kFalse:
      ++data;
      return Object::createBool(false);
    case kTrue:
      ++data;
      return Object::createBool(true);
    case kInt64:
      data += 9;
      return Object(Type::int64, readU64(begin + 1));
    case kUInt64:
      data += 9;
      return Object(Type::uint64, readU64(begin + 1));
    case kDouble:
      data += 9;
      return Object(Type::doubleValue, readU64(begin + 1));
    case kString:
    case kData: {
      const std::uint32_t length = readU32(begin + 1);
      data += 5 + length;
      return Object(*begin == kString ? Type::string : Type::data,
                    QByteArray(reinterpret_cast<const char*>(begin + 5), static_cast<qsizetype>(length)));
    }
    default:
      data = skipReceived(*payload, begin);
      return receivedContainer(payload, std::size_t(begin - base), std::size_t(data - base), height);
  }
}

Object Wire::receivedContainer(const std::shared_ptr<const ReceivedPayload>& payload, std::size_t begin,
                               std::size_t end, int height) {
  const Type type =
      std::uint8_t(payload->payload[qsizetype(begin)]) == kArray ? Type::array : Type::dictionary;
  return Object(type, std::make_shared<Object::Node>(type, payload, begin, end, height));
}

int Wire::receivedHeight(const Object& object) { return object.m_node ? object.m_node->receivedHeight : 0; }

void Object::Node::materialize() {
  if (producer) {
    // Made from the bytes it would be sent as, once: an array read in the
    // process that makes it is mostly a test's.
    QByteArray payload;
    payload.reserve(qsizetype(6 + producer->encodedSize()));
    payload.append(char(Wire::kVersion)).append(char(kArray));
    char count[4];
    writeU32(count, producer->count());
    payload.append(count, 4);
    producer->write([&](std::string_view piece) {
      payload.append(piece.data(), qsizetype(piece.size()));
      return true;
    });
    const Object array = Wire::decodePayload(payload);
    value = std::get<Array>(array.m_node->get());
    return;
  }
  const auto* data = reinterpret_cast<const std::uint8_t*>(received->payload.constData()) + receivedBegin;
  const bool isArray = *data == kArray;
  const std::uint32_t count = readU32(data + 1);
  data += 5;
  const int height = std::max(0, receivedHeight - 1);
  if (isArray) {
    Array& array = std::get<Array>(value);
    array.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) array.push_back(Wire::receivedObject(received, data, height));
  } else {
    Dictionary& dictionary = std::get<Dictionary>(value);
    dictionary.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
      const std::uint32_t length = readU32(data);
      QByteArray key = received->key(std::string_view(reinterpret_cast<const char*>(data + 4), length));
      data += 4 + length;
      dictionary.emplace_back(std::move(key), Wire::receivedObject(received, data, height));
    }
  }
}

namespace {

class Reader {
 public:
  explicit Reader(const QByteArray& payload)
      : m_data(reinterpret_cast<const std::uint8_t*>(payload.constData())), m_end(m_data + payload.size()) {}

  std::size_t remaining() const { return static_cast<std::size_t>(m_end - m_data); }

  std::uint8_t byte() {
    need(1);
    return *m_data++;
  }
  std::uint32_t u32() {
    need(4);
    const std::uint32_t value = readU32(m_data);
    m_data += 4;
    return value;
  }
  std::uint64_t u64() {
    need(8);
    const std::uint64_t value = readU64(m_data);
    m_data += 8;
    return value;
  }
  QByteArray bytes() {
    const std::uint32_t length = u32();
    need(length);
    QByteArray value(reinterpret_cast<const char*>(m_data), static_cast<qsizetype>(length));
    m_data += length;
    return value;
  }
  QByteArray text() {
    QByteArray value = bytes();
    if (value.contains('\0')) throw Wire::Error("NUL inside a string");
    return value;
  }
  // The same key recurs in every element of a list of records; one shared
  // copy of each spares an allocation per entry.
  QByteArray key() {
    const std::uint32_t length = u32();
    need(length);
    const std::string_view bytes(reinterpret_cast<const char*>(m_data), length);
    m_data += length;
    const auto known = m_keys.find(bytes);
    if (known != m_keys.end()) return known->second;
    if (bytes.find('\0') != std::string_view::npos) throw Wire::Error("NUL inside a string");
    QByteArray value(bytes.data(), static_cast<qsizetype>(bytes.size()));
    m_keys.emplace(bytes, value);
    return value;
  }

  Object object(int depth) {
    if (depth > Wire::kMaxDepth) throw Wire::Error("nesting too deep");
    switch (byte()) {
      case kNull:
        return Object::createNull();
      case kFalse:
        return Object::createBool(false);
      case kTrue:
        return Object::createBool(true);
      case kInt64:
        return Object::createInt64(static_cast<std::int64_t>(u64()));
      case kUInt64:
        return Object::createUInt64(u64());
      case kDouble: {
        const std::uint64_t bits = u64();
        double value = 0;
        std::memcpy(&value, &bits, sizeof value);
        return Object::createDouble(value);
      }
      case kString:
        return Object::createString(text());
      case kData:
        return Object::createData(bytes());
      case kArray: {
        const std::uint32_t count = u32();
        // Every element takes at least one byte.
        need(count);
        Object array = Object::createArray();
        for (std::uint32_t i = 0; i < count; ++i) array.arrayAppend(object(depth + 1));
        return array;
      }
      case kDictionary: {
        const std::uint32_t count = u32();
        // Every entry takes at least a key length and a tag.
        need(std::uint64_t(count) * 5);
        return dictionary(count, depth);
      }
      default:
        throw Wire::Error("unknown tag");
    }
  }

 private:
  // Entries may arrive in any order. They are sorted once and added in key
  // order, which the dictionary appends without moving what it holds, so
  // that any order costs n log n.
  Object dictionary(std::uint32_t count, int depth) {
    std::vector<std::pair<QByteArray, Object>> entries;
    entries.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
      QByteArray key = this->key();
      entries.emplace_back(std::move(key), object(depth + 1));
    }
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    const auto repeated = std::adjacent_find(entries.begin(), entries.end(),
                                             [](const auto& a, const auto& b) { return a.first == b.first; });
    if (repeated != entries.end()) throw Wire::Error("repeated dictionary key");
    Object dictionary = Object::createDictionary();
    for (const auto& [key, value] : entries) dictionary.dictionarySetValue(key, value);
    return dictionary;
  }

  void need(std::uint64_t count) const {
    if (count > remaining()) throw Wire::Error("truncated payload");
  }

  const std::uint8_t* m_data;
  const std::uint8_t* m_end;
  // Views into the payload, which outlives the reader.
  std::unordered_map<std::string_view, QByteArray> m_keys;
};

}  // namespace

std::uint32_t Wire::payloadSize(const Object& object) {
  bool produced = false;
  const std::uint64_t payload = 1 + encodedSize(object, 0, produced);
  if (payload > (produced ? kMaxArrivingFrameLength : kMaxFrameLength))
    throw Error("object too large to send");
  return static_cast<std::uint32_t>(payload);
}

QByteArray Wire::encodeFrame(const Object& object) {
  const std::uint32_t payload = payloadSize(object);
  QByteArray frame;
  resizeFrameBuffer(frame, static_cast<qsizetype>(kHeaderLength + payload));
  Writer writer(frame.data());
  writer.u32(static_cast<std::uint32_t>(payload));
  writer.byte(kVersion);
  write(writer, object, 0);
  return frame;
}

Wire::Frame Wire::prepareFrame(const Object& object) { return Frame{object, payloadSize(object)}; }

bool Wire::writeFrame(const Frame& frame, const PartSink& out) {
  const std::size_t length = kHeaderLength + std::size_t(frame.payloadLength);
  Writer writer(length < kPassedOnLength ? length : kPartLength, out);
  try {
    writer.u32(frame.payloadLength);
    writer.byte(kVersion);
    write(writer, frame.object, 0);
    writer.finish();
  } catch (const Stopped&) {
    return false;
  }
  return true;
}

Object Wire::decodePayload(const QByteArray& payload) { return decode(payload, nullptr, nullptr); }

Object Wire::decodeArriving(const QByteArray& payload, const Arrival& arrival) {
  return decode(payload, &arrival, nullptr);
}

Object Wire::decodeReceiving(const QByteArray& payload, const Receive& receive) {
  return decode(payload, nullptr, &receive);
}

Object Wire::decode(const QByteArray& payload, const Arrival* arrival, const Receive* receive) {
  if (payload.size() > qsizetype(kMaxFrameLength)) throw Error("frame too long");
  const auto* const data = reinterpret_cast<const std::uint8_t*>(payload.constData());
  Checker checker(data, data + payload.size(), arrival, receive);
  if (checker.byte() != kVersion) throw Error("unknown wire version");
  const int height = checker.object(0);
  if (checker.remaining() != 0) throw Error("trailing bytes after the object");
  if (!checker.canonical()) {
    Reader reader(payload);
    reader.byte();
    return reader.object(0);
  }
  // Containers are read when first asked, most never by the receiver that
  // only passes them on or reads a few entries.
  const auto received = std::make_shared<const ReceivedPayload>(payload, checker.takeLargeExtents());
  const std::uint8_t* cursor = reinterpret_cast<const std::uint8_t*>(received->payload.constData()) + 1;
  return receivedObject(received, cursor, height);
}

std::uint32_t Wire::payloadLength(const char header[kHeaderLength], std::uint32_t limit) {
  const std::uint32_t length = readU32(header);
  if (length > limit) throw Error("frame too long");
  return length;
}

}  // namespace xpc
