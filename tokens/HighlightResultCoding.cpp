#include "tokens/HighlightResultCoding.h"

#include "Utilities/XPCEncoder.h"
#include "platform/xpc/Wire.h"
#include "platform/xpc/WireWriter.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vantry {

namespace {

using namespace std::string_view_literals;

// Nesting of a token's coded form at most (a name with a sub-kind:
// {"name": {"_0": {"function": {"_0": "magic"}}}}), of a run holding it, of
// the run list and of the two dictionaries around it.
constexpr int kMaxTokenHeight = 4;
constexpr int kResultHeight = kMaxTokenHeight + 4;
constexpr int kEmptyResultHeight = 2;

// The wire bytes of a token's coded form (one value, without the frame's
// header and version), made once for each kind a result holds.
class TokenBytes {
 public:
  std::string_view of(const Token& token) {
    for (const auto& [kind, bytes] : m_kinds) {
      if (kind == token) return bytes;
    }
    const QByteArray frame = xpc::Wire::encodeFrame(XPCEncoder::encode(token));
    const qsizetype prefix = xpc::Wire::kHeaderLength + 1;
    m_kinds.emplace_back(token, std::string(frame.constData() + prefix, frame.size() - prefix));
    return m_kinds.back().second;
  }

 private:
  std::vector<std::pair<Token, std::string>> m_kinds;  // a few dozen at most
};

}  // namespace

xpc::Object HighlightResultCoding::encode(const HighlightResultWithID& result) {
  const std::vector<TokenAndRange>& tokens = result.result.tokens;
  TokenBytes kinds;
  std::size_t size = 64 + 3 * static_cast<std::size_t>(result.id.size() + result.result.lexerName.size());
  for (const TokenAndRange& run : tokens) size += 60 + kinds.of(run.token).size();

  xpc::WireWriter writer;
  writer.reserve(size);
  const std::size_t top = writer.beginDictionary();
  writer.writeKey("id"sv);
  writer.writeString(result.id);
  writer.writeKey("result"sv);
  const std::size_t body = writer.beginDictionary();
  writer.writeKey("lexerName"sv);
  writer.writeString(result.result.lexerName);
  writer.writeKey("tokens"sv);
  const std::size_t list = writer.beginArray();
  for (const TokenAndRange& run : tokens) {
    const std::size_t entry = writer.beginDictionary();
    writer.writeKey("length"sv);
    writer.writeInt64(run.length);
    writer.writeKey("startIndex"sv);
    writer.writeInt64(run.startIndex);
    writer.writeKey("token"sv);
    writer.writeEncoded(kinds.of(run.token));
    writer.endDictionary(entry, 3);
  }
  writer.endArray(list, static_cast<std::uint32_t>(tokens.size()));
  writer.endDictionary(body, 2);
  writer.endDictionary(top, 2);
  writer.noteDepth(tokens.empty() ? kEmptyResultHeight : kResultHeight);
  return writer.finish();
}

}  // namespace vantry
