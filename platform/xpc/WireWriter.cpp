/*
 * Appends a value's wire bytes to one growing buffer and hands that buffer over as an Object. A
 * container starts with five bytes, the tag and a four-byte element count, and the count is filled
 * in once the container ends. Ending a dictionary may also rearrange the bytes written since its
 * first key. Positions are kept as offsets from the start of the buffer, because growing can move
 * it. Arrays that are already encoded can be joined by copying their elements here, or by an
 * object that refers to their bytes in place.
 */
#include "platform/xpc/WireWriter.h"

#include "platform/xpc/ArrayProducer.h"
#include "platform/xpc/LargeBuffer.h"
#include "platform/xpc/ObjectNode.h"
#include "platform/xpc/Wire.h"
#include "platform/xpc/WireFormat.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <functional>
#include <memory>
#include <string_view>

namespace xpc {

using namespace wire;

namespace {

constexpr std::size_t kInitialCapacity = 4096;
constexpr std::size_t kInsertionSortLength = 16;

}  // namespace

// The version byte takes offset 0, so the value's tag lands at offset 1, where finish() reads it.
// It is written only here and finish() leaves the size at 0, so each object takes a writer of its
// own.
WireWriter::WireWriter() { byte(Wire::kVersion); }

// Doubles from the present capacity, or from 4096 at first: a fresh writer that needs 10000 bytes
// gets 16384.
void WireWriter::enlarge(std::size_t needed) {
  std::size_t capacity = std::max(kInitialCapacity, m_capacity);
  while (capacity < needed) capacity *= 2;
  resizeFrameBuffer(m_bytes, static_cast<qsizetype>(capacity));
  // The resize may have moved the bytes, so a pointer that grow() gave out earlier no longer
  // holds.
  m_data = m_bytes.data();
  m_capacity = capacity;
}

void WireWriter::reserve(std::size_t bytes) {
  if (bytes > m_capacity) enlarge(bytes);
}

void WireWriter::writeString(const QString& text) {
  byte(kString);
  writeText(text);
}

// `value` must not point into this writer's own buffer, which grow() may move before the copy.
void WireWriter::writeEncoded(std::string_view value) {
  std::memcpy(grow(value.size()), value.data(), value.size());
}

void WireWriter::writeKey(const QString& key) { writeText(key); }

void WireWriter::writeText(const QString& text) {
  // An offset, since the second grow() below may move the buffer. The length slot here is filled
  // last, when the number of bytes is known.
  const std::size_t start = m_size;
  const qsizetype length = text.size();
  const char16_t* const units = reinterpret_cast<const char16_t*>(text.utf16());
  // Most texts are ASCII and are narrowed in place; any other takes the
  // general conversion.
  char* const first = grow(4 + static_cast<std::size_t>(length)) + 4;
  qsizetype written = 0;
  for (; written < length; ++written) {
    const char16_t unit = units[written];
    if (unit == 0 || unit >= 0x80) break;
    first[written] = static_cast<char>(unit);
  }
  // The loop stopped at a unit outside ASCII, not at a NUL or the end. For "aé" it stops at 1, the
  // size goes back to just after the length slot, and the three UTF-8 bytes overwrite the narrowed
  // "a". For "ab", NUL, "c" the other branch keeps 2 bytes.
  if (written < length && units[written] != 0) {
    m_size = start + 4;
    QByteArray utf8 = text.toUtf8();
    const qsizetype nul = utf8.indexOf('\0');
    if (nul >= 0) utf8.truncate(nul);
    std::memcpy(grow(static_cast<std::size_t>(utf8.size())), utf8.constData(),
                static_cast<std::size_t>(utf8.size()));
    written = utf8.size();
  } else {
    m_size = start + 4 + static_cast<std::size_t>(written);
  }
  u32At(start, static_cast<std::uint32_t>(written));
}

void WireWriter::endDictionary(std::size_t begin, const std::vector<std::size_t>& entries) {
  const char* const bytes = m_data;
  // The keys are views into the buffer, so nothing may grow it before this method ends.
  const auto keyAt = [bytes](std::size_t offset) {
    return std::string_view(bytes + offset + 4, readU32(bytes + offset));
  };
  // Compared strictly, so that a repeated key also takes the slow path. With no entry or one this
  // stays true, so the code after the return has at least two.
  bool ascending = true;
  for (std::size_t i = 1; i < entries.size() && ascending; ++i)
    ascending = keyAt(entries[i - 1]) < keyAt(entries[i]);
  if (ascending) return u32At(begin + 1, static_cast<std::uint32_t>(entries.size()));

  std::vector<Span>& spans = m_spans;
  spans.clear();
  for (std::size_t i = 0; i < entries.size(); ++i)
    spans.push_back({keyAt(entries[i]), entries[i], i + 1 < entries.size() ? entries[i + 1] : m_size});
  // Records have a handful of fields, which insertion sorts without the
  // buffer a stable sort would allocate each time.
  const auto byKey = [](const Span& a, const Span& b) { return a.key < b.key; };
  if (spans.size() <= kInsertionSortLength) {
    for (std::size_t i = 1; i < spans.size(); ++i) {
      // Swapping only on strictly less keeps equal keys in the order written, which the choice of
      // the last one below relies on.
      for (std::size_t j = i; j > 0 && byKey(spans[j], spans[j - 1]); --j) std::swap(spans[j], spans[j - 1]);
    }
  } else {
    std::stable_sort(spans.begin(), spans.end(), byKey);
  }
  // Of a repeated key the last write counts, as in a dictionary.
  m_scratch.clear();
  // With keys b, a, b at offsets 10, 20 and 30 and the end at 40, the sorted spans are 20–30,
  // 10–20 and 30–40. The first b is skipped, so 20 bytes go back to offset 10, the size becomes 30
  // and the count 2. They pass through m_scratch because writing in place would overwrite spans
  // not yet read.
  std::uint32_t count = 0;
  for (std::size_t i = 0; i < spans.size(); ++i) {
    if (i + 1 < spans.size() && spans[i + 1].key == spans[i].key) continue;
    m_scratch.insert(m_scratch.end(), bytes + spans[i].from, bytes + spans[i].to);
    ++count;
  }
  std::memcpy(m_data + entries.front(), m_scratch.data(), m_scratch.size());
  m_size = entries.front() + m_scratch.size();
  u32At(begin + 1, count);
}

namespace {

// The elements of arrays already in wire form, given from their bytes.
class JoinedArrays final : public ArrayProducer {
 public:
  JoinedArrays(std::vector<Object> arrays, std::vector<std::string_view> elements, std::uint32_t count,
               int height)
      : m_arrays(std::move(arrays)), m_elements(std::move(elements)), m_count(count), m_height(height) {
    // Summed over the member, as the parameter has been moved from.
    for (const std::string_view bytes : m_elements) m_size += bytes.size();
  }

  std::uint32_t count() const override { return m_count; }
  std::uint64_t encodedSize() const override { return m_size; }
  int height() const override { return m_height; }
  bool write(const std::function<bool(std::string_view piece)>& out) const override {
    for (const std::string_view bytes : m_elements) {
      if (!out(bytes)) return false;
    }
    return true;
  }
  bool holdsPieces() const override { return true; }

 private:
  const std::vector<Object> m_arrays;  // own the bytes of m_elements
  const std::vector<std::string_view> m_elements;
  const std::uint32_t m_count;
  const int m_height;
  std::uint64_t m_size = 0;
};

}  // namespace

bool WireWriter::elementsOf(const std::vector<Object>& arrays, std::vector<std::string_view>& elements,
                            std::uint32_t& count, int& height) {
  std::uint64_t total = 0;
  height = 0;
  elements.reserve(arrays.size());
  for (const Object& array : arrays) {
    // Anything but an array yields an empty view and fails the size test. The five bytes cut off
    // below are the tag and the count.
    const std::string_view bytes = array.isArray() ? Wire::verbatim(array, 0) : std::string_view();
    if (bytes.size() < 5) return false;
    total += readU32(bytes.data() + 1);
    height = std::max(height, Wire::receivedHeight(array));
    elements.push_back(bytes.substr(5));
  }
  // The sum is kept in 64 bits so that it can't wrap before this test; the wire count has only 32.
  if (total > UINT32_MAX) return false;
  count = static_cast<std::uint32_t>(total);
  return true;
}

bool WireWriter::writeJoinedArrays(const std::vector<Object>& arrays) {
  std::vector<std::string_view> elements;
  std::uint32_t count = 0;
  int height = 0;
  if (!elementsOf(arrays, elements, count, height)) return false;
  std::size_t total = 5;
  for (const std::string_view bytes : elements) total += bytes.size();
  // Grown in steps, a large list would be copied at each.
  reserve(m_size + total);
  const std::size_t begin = beginArray();
  for (const std::string_view bytes : elements) std::memcpy(grow(bytes.size()), bytes.data(), bytes.size());
  endArray(begin, count);
  // An empty `arrays` gives height 0, but the array written is still one level deep.
  noteDepth(std::max(height, 1));
  return true;
}

std::optional<Object> WireWriter::joinedArrays(std::vector<Object> arrays) {
  std::vector<std::string_view> elements;
  std::uint32_t count = 0;
  int height = 0;
  // The views in `elements` outlast the move of `arrays` below: moving a vector hands over its
  // storage with the objects in place.
  if (!elementsOf(arrays, elements, count, height)) return std::nullopt;
  // The arrays' height counts the arrays themselves.
  return Object::createProducedArray(
      std::make_shared<JoinedArrays>(std::move(arrays), std::move(elements), count, std::max(height - 1, 0)));
}

Object WireWriter::finish() {
  // The object keeps these bytes for as long as it lives, without the
  // room grown for writing (shrinking in place costs no copy).
  m_bytes.truncate(static_cast<qsizetype>(m_size));
  m_bytes.squeeze();
  const auto payload = std::make_shared<const ReceivedPayload>(
      std::move(m_bytes), std::unordered_map<std::size_t, std::size_t>());
  m_bytes = QByteArray();
  m_data = nullptr;
  m_capacity = 0;
  m_size = 0;
  const int height = m_height;
  m_height = 0;
  // A container's end is known here; finding it again would walk it all.
  const std::uint8_t tag = static_cast<std::uint8_t>(payload->payload[1]);
  // The tag is at offset 1, after the version byte. As the buffer holds exactly one value, a
  // container ends where the payload ends.
  if (tag == kArray || tag == kDictionary)
    return Wire::receivedContainer(payload, 1, static_cast<std::size_t>(payload->payload.size()), height);
  const auto* cursor = reinterpret_cast<const std::uint8_t*>(payload->payload.constData()) + 1;
  return Wire::receivedObject(payload, cursor, height);
}

}  // namespace xpc
