#pragma once

#include "platform/xpc/Wire.h"

#include <QByteArray>

#include <optional>
#include <vector>

struct iovec;

namespace xpc {

// One end of a Unix-domain stream socket carrying wire frames. Owns the
// descriptor. Reading and writing may happen on two threads at once; each
// direction is used by one thread at a time.
class FrameSocket {
 public:
  explicit FrameSocket(int descriptor);
  ~FrameSocket();
  FrameSocket(const FrameSocket&) = delete;
  FrameSocket& operator=(const FrameSocket&) = delete;

  int descriptor() const { return m_descriptor; }

  // Writes the whole frame; false when the peer is gone or the socket is shut.
  bool writeFrame(const QByteArray& frame);
  // The same for a prepared frame, encoded as it is written.
  bool writeFrame(const Wire::Frame& frame);

  // Blocks for the next frame's payload; none at the end of the stream
  // (peer gone or socket shut). Throws Wire::Error for a frame header above
  // the maximum or a stream that ends inside a frame. Memory is taken as
  // bytes really arrive, not for the length a header claims: the buffer is
  // sized at once but left untouched until written.
  std::optional<QByteArray> readPayload();
  // The same, decoded; throws Wire::Error also for a payload that does not
  // decode. A payload of megabytes is checked as its bytes arrive.
  std::optional<Object> readObject();

  // The payload length of the next frame's header, for a reader that
  // takes the payload in its own way; none at the end of the stream.
  // Throws as `readPayload`, for a length above `limit`.
  std::optional<std::size_t> readLength(std::uint32_t limit = Wire::kMaxFrameLength);
  // The payload of `length` bytes of the header just read, decoded; throws
  // as `readObject`.
  Object readObjectOf(std::size_t length);
  // Receives some of the current frame's bytes, at most `capacity`, into
  // `out`, waiting for at least one; 0 at the end of the stream.
  std::size_t receiveSome(char* out, std::size_t capacity);

  // Ends both directions: a blocked reader returns, the peer sees the end.
  void shutdown();

  // Passes a descriptor to the peer process (SCM_RIGHTS); false on failure,
  // and without waiting when the peer has left the socket full.
  bool sendDescriptor(int descriptor);
  // Blocks for a passed descriptor; none at the end of the stream. The
  // descriptor received is close-on-exec.
  std::optional<int> receiveDescriptor();

  // socketpair(AF_UNIX, SOCK_STREAM) with close-on-exec; false on failure.
  static bool makePair(int pair[2]);
  // Asks for large send and receive buffers on one end of a pair that
  // carries messages; the system's limits may grant less, which only
  // costs speed.
  static void enlargeBuffers(int descriptor);

 private:
  // A fresh buffer for a payload of `length`.
  static QByteArray payloadBuffer(std::size_t length);
  // Writes all of `parts`, which it uses up.
  bool writeParts(std::vector<iovec>& parts);
  // Reads exactly `length` bytes into `out`; false at the end of the stream.
  bool readExactly(char* out, std::size_t length);

  int m_descriptor;
};

}  // namespace xpc
