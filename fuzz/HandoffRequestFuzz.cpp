// The hand-off request and reply decoders: the application reads one request
// line of up to 1 MiB from any process of its user, and the tool reads the
// reply line.
#include "handoff/HandoffRequest.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray line(reinterpret_cast<const char*>(data), qsizetype(size));
  if (const auto request = vantry::HandoffRequest::decode(line)) {
    // What was accepted is also what the tool would send for it.
    vantry::HandoffRequest::decode(request->encode());
  }
  if (const auto reply = vantry::HandoffReply::decode(line)) {
    vantry::HandoffReply::decode(reply->encode());
  }
  return 0;
}
