#pragma once

#include "platform/xpc/Object.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace xpc {

// Reads one frame's payload in wire form in order, as its bytes arrive,
// through a window of bounded size: a reader that turns a large message
// into a form of its own never holds the message's bytes all at once.
//
// Each read takes the next value when it has the shape asked for and
// answers false, taking nothing, when not; a reader that meets another
// shape than its own skips what is left (`skipValue`, `leaveAll`). Bytes
// that break the wire form (an unknown tag, a NUL in a string or key, a
// count or length beyond the frame, nesting deeper than Wire::kMaxDepth)
// and a source that ends before the frame throw Wire::Error.
class WireStream {
 public:
  // Fills up to `capacity` bytes at `out` with the frame's next bytes and
  // answers how many; 0 when the stream ended.
  using Source = std::function<std::size_t(char* out, std::size_t capacity)>;

  // The payload of `length` bytes that `source` gives, read through a
  // window of at most `window` bytes.
  WireStream(std::size_t length, Source source, std::size_t window);
  WireStream(const WireStream&) = delete;
  WireStream& operator=(const WireStream&) = delete;

  // Whether the payload's next bytes are `bytes`; takes nothing.
  bool startsWith(std::string_view bytes);
  // Takes `count` bytes already seen by `startsWith`.
  void consume(std::size_t count);
  // The rest of the payload whole, for a message read the ordinary way.
  QByteArray readRest();

  // The text of a string (UTF-8, without NUL).
  bool readString(QByteArray& utf8);
  // Begins an array, giving its count: its elements follow, then `leave`.
  bool enterArray(std::uint32_t& count);
  // Begins a dictionary of exactly `count` entries: each is a key and its
  // value, then `leave`.
  bool enterDictionary(std::uint32_t count);
  bool readKey(std::string_view key);
  // Ends the innermost container once all of it has been read; false
  // while some is left.
  bool leave();

  // The wire bytes of the next value, tag included, for a value a reader
  // keeps or decodes on its own (Wire::decodePayload after the version).
  void readEncoded(std::string& bytes);
  void skipValue();
  // Skips what is left of the containers entered, down to `level` open.
  void leaveTo(std::size_t level);
  // How many entered containers are open.
  std::size_t level() const { return m_open.size(); }

  // Checks that the whole payload has been read.
  void finish();

 private:
  struct Open {
    std::uint32_t left;     // elements or entries not yet begun
    bool dictionary;        //
    bool valueDue = false;  // a dictionary's key was read, its value not yet
  };

  std::size_t remaining() const { return m_left + std::size_t(m_end - m_at); }
  // At least `count` bytes (at most the window) in the window.
  void need(std::size_t count);
  std::uint8_t peekTag();
  // Notes that a value begins at the current level.
  void begin();
  std::uint32_t u32();
  // Copies (when `out` is given) or passes `length` bytes, checking for
  // NUL when `text`.
  void bytes(std::size_t length, char* out, bool text);
  void value(std::string* out, int depth);

  Source m_source;
  std::size_t m_left;  // bytes of the payload not yet in the window
  std::unique_ptr<char[]> m_window;
  std::size_t m_capacity;
  const char* m_at;
  const char* m_end;
  std::vector<Open> m_open;
};

}  // namespace xpc
