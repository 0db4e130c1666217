#pragma once

#include "platform/xpc/Object.h"

#include <QByteArray>

#include <atomic>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace xpc {

struct ReceivedPayload;

// The wire form of one object: a frame is a 4-byte little-endian payload
// length followed by the payload, a version byte and the object.
//
// Object: one tag byte, then
//   null 0, false 1, true 2 (nothing more); int64 3, uint64 4, double 5
//   (8 bytes little-endian; a double as its IEEE-754 bits); string 6, data 7
//   (4-byte length, bytes); array 8 (4-byte count, elements); dictionary 9
//   (4-byte count, then per entry a 4-byte key length, the key, the value).
//
// Decoding is strict: a truncated payload, trailing bytes, an unknown version
// or tag, a NUL inside a string or key, a repeated key, nesting deeper than
// kMaxDepth or a frame longer than kMaxFrameLength is an error. Counts and
// lengths are checked against the bytes that remain before anything is
// allocated.
//
// A decoded payload keeps its containers in wire form until they are first
// read, and a container passed on unread is written as the bytes it came in.
class Wire {
 public:
  static constexpr std::uint8_t kVersion = 1;
  static constexpr int kMaxDepth = 128;
  // Large enough for the biggest diff results; far below what would exhaust
  // memory.
  static constexpr std::uint32_t kMaxFrameLength = 512u * 1024u * 1024u;
  // A frame read as it arrives (Interface::setArrivingMethod) takes memory
  // only for what its reader makes of it, not for its bytes, so it may be
  // longer; an object holding an array made as it is written
  // (ArrayProducer) may be sent up to this, for such a reader.
  static constexpr std::uint32_t kMaxArrivingFrameLength = 0x7FFF'FFFFu;
  static constexpr int kHeaderLength = 4;

  class Error : public std::runtime_error {
   public:
    using std::runtime_error::runtime_error;
  };

  // The whole frame, header included. Throws `Error` for an object nested
  // deeper than kMaxDepth (a container holding itself included) or larger
  // than kMaxFrameLength.
  static QByteArray encodeFrame(const Object& object);

  // A frame checked and measured, to be encoded as it is written.
  struct Frame {
    Object object;
    std::uint32_t payloadLength = 0;
  };
  // Throws as `encodeFrame`.
  static Frame prepareFrame(const Object& object);

  // Receives the frame's bytes in order, a few parts at a time, and last
  // no parts at all: the end. The bytes of one call stay as they are until
  // the next call returns, so they may be sent while the encoding goes on;
  // by the return of the last call, everything must have been used. False
  // stops the writing.
  using PartSink = std::function<bool(const std::vector<std::string_view>& parts)>;
  // Encodes a prepared frame in bounded parts handed to `out` as they fill,
  // so that the bytes can leave while the rest is encoded, with no buffer
  // for the whole frame. Large strings and large unread received
  // containers are handed as views of where they are, not copied. The
  // bytes are those of `encodeFrame`. False when `out` stopped it.
  static bool writeFrame(const Frame& frame, const PartSink& out);
  // Frees the buffers kept for the next large frame, in a process whose
  // large frames are few and far between.
  static void releaseKeptBuffers();

  // The object of one payload (the frame without its header).
  static Object decodePayload(const QByteArray& payload);

  // How much of a payload being received is in its buffer: the count of
  // bytes written, stored after they are, or kEnded when the stream ended
  // before the rest came.
  using Arrival = std::atomic<std::size_t>;
  static constexpr std::size_t kEnded = std::numeric_limits<std::size_t>::max();
  // The same as `decodePayload` for a payload whose buffer is still being
  // written, on another thread, as `arrival` tells: its bytes are checked
  // as they come. Throws `Error` when the stream ends first.
  static Object decodeArriving(const QByteArray& payload, const Arrival& arrival);
  // Receives more of a payload into its buffer, on the thread that checks
  // it, and answers how many of its bytes are there in all; kEnded when the
  // stream ended first.
  using Receive = std::function<std::size_t()>;
  // The same for a payload whose bytes `receive` brings in as the checking
  // reaches their end, so that the bytes are checked while the rest is
  // still on its way, without a thread of its own.
  static Object decodeReceiving(const QByteArray& payload, const Receive& receive);

  // The payload length of a header; throws `Error` above `limit`.
  static std::uint32_t payloadLength(const char header[kHeaderLength], std::uint32_t limit = kMaxFrameLength);

 private:
  friend struct Object::Node;
  friend class WireWriter;
  friend class WireValue;
  class Writer;

  static std::string_view verbatim(const Object& object, int depth);
  // Notes in `produced` whether the object holds an array made as it is
  // written.
  static std::uint64_t encodedSize(const Object& object, int depth, bool& produced);
  // The payload length of `object`, checked against the limit of its kind.
  static std::uint32_t payloadSize(const Object& object);
  static Object decode(const QByteArray& payload, const Arrival* arrival, const Receive* receive);
  static void write(Writer& writer, const Object& object, int depth);
  // Where the object at `data` of a checked payload ends.
  static const std::uint8_t* skipReceived(const ReceivedPayload& payload, const std::uint8_t* data);
  static Object receivedObject(const std::shared_ptr<const ReceivedPayload>& payload,
                               const std::uint8_t*& data, int height);
  // The container of `payload` whose tag is at `begin` and that ends at
  // `end`, in wire form.
  static Object receivedContainer(const std::shared_ptr<const ReceivedPayload>& payload, std::size_t begin,
                                  std::size_t end, int height);
  // The nesting height a container in wire form was received with.
  static int receivedHeight(const Object& object);
};

}  // namespace xpc
