/*
 * Pulls a payload from its source into a small window and checks the wire form while reading it.
 * Reads ask need() for the bytes they want; it may move the window's contents, so a pointer into
 * the window lasts only until the next call. m_open holds the containers the caller has entered:
 * begin() charges a value to the innermost one, and leave() or leaveTo() closes it. Values skipped
 * or copied whole are walked by value() and bytes(), which don't touch m_open.
 */
#include "platform/xpc/WireStream.h"

#include "platform/xpc/LargeBuffer.h"
#include "platform/xpc/Wire.h"
#include "platform/xpc/WireFormat.h"

#include <algorithm>
#include <cstring>

namespace xpc {

using namespace wire;

namespace {

// Room for any fixed-size field and the keys a reader asks for.
constexpr std::size_t kLeastWindow = 256;

}  // namespace

// The window is never longer than the payload, and shorter than kLeastWindow only when it can hold
// the payload whole. A count of up to 256 that fits in the remaining bytes therefore also fits in
// the window.
WireStream::WireStream(std::size_t length, Source source, std::size_t window)
    : m_source(std::move(source)),
      m_left(length),
      m_capacity(std::min(std::max(window, kLeastWindow), length)) {
  m_window = std::make_unique_for_overwrite<char[]>(m_capacity);
  m_at = m_end = m_window.get();
}

// The caller keeps `count` within m_capacity. Unread bytes move to the front first, so that the
// free room is in one piece; the source may give less than asked, hence the loop.
void WireStream::need(std::size_t count) {
  std::size_t have = std::size_t(m_end - m_at);
  if (have >= count) return;
  if (count > remaining()) throw Wire::Error("truncated payload");
  std::memmove(m_window.get(), m_at, have);
  m_at = m_window.get();
  while (have < count) {
    const std::size_t got = m_source(m_window.get() + have, std::min(m_capacity - have, m_left));
    if (got == 0) throw Wire::Error("stream ended inside a frame");
    have += got;
    m_left -= got;
  }
  m_end = m_at + have;
}

std::uint8_t WireStream::peekTag() {
  need(1);
  return std::uint8_t(*m_at);
}

// Must run before an entered container is pushed, so that it counts against its parent and not
// itself. A dictionary's entry was already counted by readKey, which leaves only the due value to
// clear.
void WireStream::begin() {
  if (m_open.empty()) return;
  Open& open = m_open.back();
  if (open.dictionary) {
    open.valueDue = false;
  } else {
    --open.left;
  }
}

std::uint32_t WireStream::u32() {
  need(4);
  const std::uint32_t value = readU32(m_at);
  m_at += 4;
  return value;
}

bool WireStream::startsWith(std::string_view bytes) {
  if (bytes.size() > remaining()) return false;
  need(bytes.size());
  return std::memcmp(m_at, bytes.data(), bytes.size()) == 0;
}

void WireStream::consume(std::size_t count) { m_at += count; }

QByteArray WireStream::readRest() {
  QByteArray rest;
  resizeFrameBuffer(rest, qsizetype(remaining()));
  const std::size_t have = std::size_t(m_end - m_at);
  std::memcpy(rest.data(), m_at, have);
  m_at = m_end;
  for (char* out = rest.data() + have; m_left > 0;) {
    const std::size_t got = m_source(out, m_left);
    if (got == 0) throw Wire::Error("stream ended inside a frame");
    out += got;
    m_left -= got;
  }
  return rest;
}

bool WireStream::readString(QByteArray& utf8) {
  if (peekTag() != kString) return false;
  need(5);
  const std::uint32_t length = readU32(m_at + 1);
  // need(5) has succeeded, so the subtraction can't wrap. Checked before the resize, a false
  // length allocates nothing.
  if (length > remaining() - 5) throw Wire::Error("truncated payload");
  begin();
  m_at += 5;
  utf8.resize(qsizetype(length));
  bytes(length, utf8.data(), true);
  return true;
}

bool WireStream::enterArray(std::uint32_t& count) {
  if (peekTag() != kArray) return false;
  need(5);
  count = readU32(m_at + 1);
  // Every element takes at least one byte.
  if (count > remaining() - 5) throw Wire::Error("truncated payload");
  if (m_open.size() >= std::size_t(Wire::kMaxDepth)) throw Wire::Error("nesting too deep");
  begin();
  m_at += 5;
  m_open.push_back({count, false});
  return true;
}

bool WireStream::enterDictionary(std::uint32_t count) {
  if (peekTag() != kDictionary) return false;
  need(5);
  if (readU32(m_at + 1) != count) return false;
  // Every entry takes at least a key length and a tag.
  if (std::uint64_t(count) * 5 > remaining() - 5) throw Wire::Error("truncated payload");
  if (m_open.size() >= std::size_t(Wire::kMaxDepth)) throw Wire::Error("nesting too deep");
  begin();
  m_at += 5;
  m_open.push_back({count, true});
  return true;
}

bool WireStream::readKey(std::string_view key) {
  if (m_open.empty() || !m_open.back().dictionary || m_open.back().valueDue || m_open.back().left == 0)
    return false;
  // A key that can't lie in the window whole is answered as a mismatch.
  if (4 + key.size() > m_capacity) return false;
  need(4);
  if (readU32(m_at) != key.size()) return false;
  need(4 + key.size());
  if (std::memcmp(m_at + 4, key.data(), key.size()) != 0) return false;
  m_at += 4 + key.size();
  // The entry is counted at its key, so `left` is already 0 while the last value is still due;
  // leave() tests both.
  --m_open.back().left;
  m_open.back().valueDue = true;
  return true;
}

bool WireStream::leave() {
  if (m_open.empty() || m_open.back().left != 0 || m_open.back().valueDue) return false;
  m_open.pop_back();
  return true;
}

void WireStream::bytes(std::size_t length, char* out, bool text) {
  while (length > 0) {
    // A length above the window goes in pieces: with a window of 256, 600 bytes are taken as 256,
    // 256 and 88.
    need(std::min(length, m_capacity));
    const std::size_t taken = std::min(length, std::size_t(m_end - m_at));
    if (text && std::memchr(m_at, 0, taken)) throw Wire::Error("NUL inside a string");
    if (out) {
      std::memcpy(out, m_at, taken);
      out += taken;
    }
    m_at += taken;
    length -= taken;
  }
}

void WireStream::value(std::string* out, int depth) {
  // Counts the containers entered by the caller and the recursion together: with 3 open, depth 125
  // passes and 126 throws.
  if (std::size_t(depth) + m_open.size() > std::size_t(Wire::kMaxDepth))
    throw Wire::Error("nesting too deep");
  const auto take = [&](std::size_t count) {
    if (out) out->append(m_at, count);
    m_at += count;
  };
  // A length or count checked against what the frame still holds, after
  // the `header` bytes that carry it.
  const auto bounded = [&](std::size_t header, std::uint64_t least) {
    need(header);
    const std::uint32_t value = readU32(m_at + header - 4);
    // `least` is 64 bits wide so that the product can't wrap: 858993460 entries of 5 bytes are
    // 4294967300, which in 32 bits would be 4 and pass.
    if (least * value > remaining() - header) throw Wire::Error("truncated payload");
    take(header);
    return value;
  };
  const auto text = [&](std::size_t length, bool isText) {
    if (!out) return bytes(length, nullptr, isText);
    const std::size_t at = out->size();
    out->resize(at + length);
    bytes(length, out->data() + at, isText);
  };
  switch (peekTag()) {
    case kNull:
    case kFalse:
    case kTrue:
      take(1);
      return;
    case kInt64:
    case kUInt64:
    case kDouble:
      need(9);
      take(9);
      return;
    case kString:
    case kData: {
      // Read before bounded() moves m_at off the tag.
      const bool isText = std::uint8_t(*m_at) == kString;
      text(bounded(5, 1), isText);
      return;
    }
    case kArray: {
      const std::uint32_t count = bounded(5, 1);
      for (std::uint32_t i = 0; i < count; ++i) value(out, depth + 1);
      return;
    }
    case kDictionary: {
      const std::uint32_t count = bounded(5, 5);
      for (std::uint32_t i = 0; i < count; ++i) {
        text(bounded(4, 1), true);
        value(out, depth + 1);
      }
      return;
    }
    default:
      throw Wire::Error("unknown tag");
  }
}

void WireStream::readEncoded(std::string& bytes) {
  bytes.clear();
  begin();
  value(&bytes, 0);
}

void WireStream::skipValue() {
  begin();
  value(nullptr, 0);
}

void WireStream::leaveTo(std::size_t level) {
  while (m_open.size() > level) {
    // value() leaves m_open alone, so this reference stays valid through the skipping.
    Open& open = m_open.back();
    // With a value due, m_at stands at that value and not at a key, so it has to go first.
    if (open.valueDue) {
      open.valueDue = false;
      value(nullptr, 0);
    }
    for (; open.left > 0; --open.left) {
      if (open.dictionary) {
        need(4);
        const std::uint32_t length = readU32(m_at);
        if (length > remaining() - 4) throw Wire::Error("truncated payload");
        m_at += 4;
        bytes(length, nullptr, true);
      }
      value(nullptr, 0);
    }
    m_open.pop_back();
  }
}

void WireStream::finish() {
  if (remaining() != 0) throw Wire::Error("trailing bytes after the object");
}

}  // namespace xpc
