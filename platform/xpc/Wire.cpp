#include "platform/xpc/Wire.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace xpc {

namespace {

enum Tag : std::uint8_t {
  kNull = 0,
  kFalse = 1,
  kTrue = 2,
  kInt64 = 3,
  kUInt64 = 4,
  kDouble = 5,
  kString = 6,
  kData = 7,
  kArray = 8,
  kDictionary = 9,
};

// Payload size of `object` (without the frame header), or an error.
std::uint64_t encodedSize(const Object& object, int depth) {
  if (depth > Wire::kMaxDepth) throw Wire::Error("object nested too deeply to send");
  switch (object.type()) {
    case Type::null:
    case Type::boolean:
      return 1;
    case Type::int64:
    case Type::uint64:
    case Type::doubleValue:
      return 9;
    case Type::string:
      return 5 + std::uint64_t(object.stringBytes().size());
    case Type::data:
      return 5 + std::uint64_t(object.dataBytes().size());
    case Type::array: {
      std::uint64_t size = 5;
      object.arrayApply([&](std::size_t, const Object& element) {
        size += encodedSize(element, depth + 1);
        if (size > Wire::kMaxFrameLength) throw Wire::Error("object too large to send");
        return true;
      });
      return size;
    }
    case Type::dictionary: {
      std::uint64_t size = 5;
      object.dictionaryApply([&](const QByteArray& key, const Object& value) {
        size += 4 + std::uint64_t(key.size()) + encodedSize(value, depth + 1);
        if (size > Wire::kMaxFrameLength) throw Wire::Error("object too large to send");
        return true;
      });
      return size;
    }
  }
  return 1;
}

class Writer {
 public:
  explicit Writer(char* out) : m_out(out) {}

  void byte(std::uint8_t value) { *m_out++ = static_cast<char>(value); }
  void u32(std::uint32_t value) {
    for (int i = 0; i < 4; ++i) byte(static_cast<std::uint8_t>(value >> (8 * i)));
  }
  void u64(std::uint64_t value) {
    for (int i = 0; i < 8; ++i) byte(static_cast<std::uint8_t>(value >> (8 * i)));
  }
  void bytes(const QByteArray& value) {
    u32(static_cast<std::uint32_t>(value.size()));
    std::memcpy(m_out, value.constData(), static_cast<size_t>(value.size()));
    m_out += value.size();
  }

  void object(const Object& object) {
    switch (object.type()) {
      case Type::null:
        byte(kNull);
        break;
      case Type::boolean:
        byte(object.boolValue() ? kTrue : kFalse);
        break;
      case Type::int64:
        byte(kInt64);
        u64(static_cast<std::uint64_t>(object.int64Value()));
        break;
      case Type::uint64:
        byte(kUInt64);
        u64(object.uint64Value());
        break;
      case Type::doubleValue: {
        byte(kDouble);
        const double value = object.doubleValue();
        std::uint64_t bits = 0;
        std::memcpy(&bits, &value, sizeof bits);
        u64(bits);
        break;
      }
      case Type::string:
        byte(kString);
        bytes(object.stringBytes());
        break;
      case Type::data:
        byte(kData);
        bytes(object.dataBytes());
        break;
      case Type::array: {
        byte(kArray);
        u32(static_cast<std::uint32_t>(object.arrayCount()));
        object.arrayApply([this](std::size_t, const Object& element) {
          this->object(element);
          return true;
        });
        break;
      }
      case Type::dictionary:
        byte(kDictionary);
        u32(static_cast<std::uint32_t>(object.dictionaryCount()));
        object.dictionaryApply([this](const QByteArray& key, const Object& value) {
          bytes(key);
          this->object(value);
          return true;
        });
        break;
    }
  }

 private:
  char* m_out;
};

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
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i) value |= std::uint32_t(m_data[i]) << (8 * i);
    m_data += 4;
    return value;
  }
  std::uint64_t u64() {
    need(8);
    std::uint64_t value = 0;
    for (int i = 0; i < 8; ++i) value |= std::uint64_t(m_data[i]) << (8 * i);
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

QByteArray Wire::encodeFrame(const Object& object) {
  const std::uint64_t payload = 1 + encodedSize(object, 0);
  if (payload > kMaxFrameLength) throw Error("object too large to send");
  QByteArray frame(static_cast<qsizetype>(kHeaderLength + payload), Qt::Uninitialized);
  Writer writer(frame.data());
  writer.u32(static_cast<std::uint32_t>(payload));
  writer.byte(kVersion);
  writer.object(object);
  return frame;
}

Object Wire::decodePayload(const QByteArray& payload) {
  if (payload.size() > qsizetype(kMaxFrameLength)) throw Error("frame too long");
  Reader reader(payload);
  if (reader.byte() != kVersion) throw Error("unknown wire version");
  Object object = reader.object(0);
  if (reader.remaining() != 0) throw Error("trailing bytes after the object");
  return object;
}

std::uint32_t Wire::payloadLength(const char header[kHeaderLength]) {
  std::uint32_t length = 0;
  for (int i = 0; i < kHeaderLength; ++i)
    length |= std::uint32_t(static_cast<std::uint8_t>(header[i])) << (8 * i);
  if (length > kMaxFrameLength) throw Error("frame too long");
  return length;
}

}  // namespace xpc
