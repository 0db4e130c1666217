#include "tokens/HighlightResultCoding.h"

#include "tokens/HighlightResultWriter.h"

namespace vantry {

xpc::Object HighlightResultCoding::encode(const HighlightResultWithID& result) {
  HighlightResultWriter writer(result.id, result.result.lexerName);
  writer.reserve(result.result.tokens.size());
  for (const TokenAndRange& run : result.result.tokens) writer.append(run);
  return writer.finish();
}

}  // namespace vantry
