#pragma once

#include "platform/xpc/Object.h"
#include "platform/xpc/WireFormat.h"

#include <QByteArray>
#include <QString>

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

namespace xpc {

// Writes one object straight into its wire form, for a coder that would
// otherwise build the object first only to have it encoded once. Containers
// are begun, filled and ended in nesting order; ending a dictionary puts
// its entries in key order and drops all but the last of a repeated key,
// so the bytes are those `Wire::encodeFrame` writes for the same object.
class WireWriter {
 public:
  WireWriter();

  std::size_t size() const { return m_size; }
  // Makes room for `bytes` in all, for a writer that knows about how much
  // it will write.
  void reserve(std::size_t bytes);
  // Forgets everything written from `size` on.
  void truncate(std::size_t size) { m_size = size; }

  // The writers of scalars, keys and containers are inline: a coder of
  // fixed records calls them for every field of thousands of records.
  void writeNull() { byte(wire::kNull); }
  void writeBool(bool value) { byte(value ? wire::kTrue : wire::kFalse); }
  void writeInt64(std::int64_t value) { tagged(wire::kInt64, static_cast<std::uint64_t>(value)); }
  void writeUInt64(std::uint64_t value) { tagged(wire::kUInt64, value); }
  void writeDouble(double value) { tagged(wire::kDouble, std::bit_cast<std::uint64_t>(value)); }
  // Up to the first NUL, as `Object::createString`.
  void writeString(const QString& text);
  // The same for text already in UTF-8.
  void writeString(std::string_view utf8) {
    byte(wire::kString);
    writeText(utf8);
  }

  // One value already in wire form (as `Wire::encodeFrame` writes it after
  // the version byte), for a value that recurs: a writer makes its bytes
  // once and repeats them. The caller notes its depth.
  void writeEncoded(std::string_view value);

  // Begins a container and answers where it begins, for its end.
  std::size_t beginArray() { return beginContainer(wire::kArray); }
  std::size_t beginDictionary() { return beginContainer(wire::kDictionary); }
  // A dictionary key, up to the first NUL; its value follows.
  // The same for a key's text, as its UTF-8 bytes.
  void writeKey(const QString& key);
  // A key of UTF-8 bytes without NUL.
  void writeKey(std::string_view utf8) {
    char* const out = grow(4 + utf8.size());
    wire::writeU32(out, static_cast<std::uint32_t>(utf8.size()));
    std::memcpy(out + 4, utf8.data(), utf8.size());
  }
  void endArray(std::size_t begin, std::uint32_t count) { u32At(begin + 1, count); }
  // `entries` are where the dictionary's keys were written, in order; the
  // dictionary ends at the end of what has been written.
  void endDictionary(std::size_t begin, const std::vector<std::size_t>& entries);
  // The same for `count` entries whose keys were written in ascending
  // order, each once, as a writer of fixed records does.
  void endDictionary(std::size_t begin, std::uint32_t count) { u32At(begin + 1, count); }

  // The nesting of the deepest value written, which the object keeps for
  // the depth check of encoding it again.
  void noteDepth(int depth) {
    if (depth > m_height) m_height = depth;
  }

  // One array of the elements of `arrays` in order, for arrays written by
  // writers of their own (on several threads, say); each must still be in
  // wire form. False, with nothing written, when one is not.
  bool writeJoinedArrays(const std::vector<Object>& arrays);
  // The same array as an object of its own that keeps `arrays` and sends
  // their elements' bytes from where they are: a long list is never copied
  // into one buffer, whose fresh pages cost more to fault in than the copy.
  // None when one is not in wire form or the elements are too many.
  static std::optional<Object> joinedArrays(std::vector<Object> arrays);

  // The object written, which must be exactly one; a container stays in
  // wire form until read.
  Object finish();

 private:
  // Room for `count` more bytes, answered where they go.
  char* grow(std::size_t count) {
    if (m_size + count > m_capacity) enlarge(m_size + count);
    char* const out = m_data + m_size;
    m_size += count;
    return out;
  }
  void enlarge(std::size_t needed);
  void byte(std::uint8_t value) { *grow(1) = static_cast<char>(value); }
  void u32At(std::size_t offset, std::uint32_t value) { wire::writeU32(m_data + offset, value); }
  void tagged(std::uint8_t tag, std::uint64_t value) {
    char* const out = grow(9);
    out[0] = static_cast<char>(tag);
    wire::writeU64(out + 1, value);
  }
  std::size_t beginContainer(std::uint8_t tag) {
    const std::size_t begin = m_size;
    *grow(5) = static_cast<char>(tag);
    return begin;
  }
  // The 4-byte length and the UTF-8 bytes of `text` up to a NUL.
  void writeText(const QString& text);
  void writeText(std::string_view utf8) {
    const std::size_t length = std::min(utf8.find('\0'), utf8.size());
    char* const out = grow(4 + length);
    wire::writeU32(out, static_cast<std::uint32_t>(length));
    std::memcpy(out + 4, utf8.data(), length);
  }

  // The elements' bytes of `arrays`, their count and the nesting height of
  // the highest array; false when one is not in wire form or the elements
  // are too many.
  static bool elementsOf(const std::vector<Object>& arrays, std::vector<std::string_view>& elements,
                         std::uint32_t& count, int& height);

  // One entry of a dictionary being ended.
  struct Span {
    std::string_view key;
    std::size_t from;
    std::size_t to;
  };

  QByteArray m_bytes;      // capacity; the first m_size bytes are written
  char* m_data = nullptr;  // of m_bytes, which is never shared while written
  std::size_t m_capacity = 0;
  std::size_t m_size = 0;
  int m_height = 0;
  std::vector<Span> m_spans;
  std::vector<char> m_scratch;
};

}  // namespace xpc
