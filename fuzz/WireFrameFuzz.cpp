// The wire frame decoder over a stream of frames, as a connection's reader
// sees it: each header, then its payload decoded into an object. An object
// that decodes must survive a round trip unchanged.
#include "platform/xpc/Wire.h"

#include <QByteArray>

#include <cstdint>
#include <cstdlib>

namespace {

void checkRoundTrip(const xpc::Object& object) {
  const QByteArray frame = xpc::Wire::encodeFrame(object);
  const xpc::Object back = xpc::Wire::decodePayload(frame.mid(xpc::Wire::kHeaderLength));
  if (!back.equals(object)) std::abort();
  if (xpc::Wire::encodeFrame(back) != frame) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray stream = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
  qsizetype at = 0;
  while (stream.size() - at >= xpc::Wire::kHeaderLength) {
    std::uint32_t length = 0;
    try {
      length = xpc::Wire::payloadLength(stream.constData() + at);
    } catch (const xpc::Wire::Error&) {
      return 0;  // the reader ends the connection here
    }
    at += xpc::Wire::kHeaderLength;
    if (length > std::uint64_t(stream.size() - at)) return 0;  // the stream ends inside the frame
    const QByteArray payload = stream.mid(at, qsizetype(length));
    at += qsizetype(length);
    try {
      checkRoundTrip(xpc::Wire::decodePayload(payload));
    } catch (const xpc::Wire::Error&) {
      return 0;  // a malformed frame ends the connection too
    }
  }
  return 0;
}
