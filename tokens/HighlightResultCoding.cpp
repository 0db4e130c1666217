#include "tokens/HighlightResultCoding.h"

#include "platform/xpc/Wire.h"
#include "tokens/HighlightResultWriter.h"

namespace vantry {

xpc::Object HighlightResultCoding::encode(const HighlightResultWithID& result) {
  HighlightResultWriter writer(result.id, result.result.lexerName);
  writer.reserve(result.result.tokens.size());
  for (const TokenAndRange& run : result.result.tokens) writer.append(run);
  // The writer's runs take their wire form only as they are sent; a result
  // coded here is read in place, so it is made in that form at once.
  QByteArray payload = xpc::Wire::encodeFrame(writer.finish());
  payload.remove(0, xpc::Wire::kHeaderLength);
  return xpc::Wire::decodePayload(payload);
}

}  // namespace vantry
