#include "tokens/HighlightResultCoding.h"

#include "Utilities/XPCDecoder.h"
#include "platform/xpc/WireValue.h"
#include "tokens/HighlightResultWriter.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vantry {

namespace {

using namespace std::string_view_literals;

// The tokens of coded forms met before, by their bytes.
class TokenKinds {
 public:
  // Throws the value coder's error for a form it does not read.
  const Token& of(const xpc::WireValue& value) {
    const std::string_view bytes = value.encoded();
    for (const auto& [form, token] : m_kinds) {
      if (form == bytes) return token;
    }
    m_kinds.emplace_back(std::string(bytes), XPCDecoder::decode<Token>(value.object()));
    return m_kinds.back().second;
  }

 private:
  std::vector<std::pair<std::string, Token>> m_kinds;
};

std::optional<QString> text(const xpc::WireValue& value) {
  if (value.type() != xpc::Type::string) return std::nullopt;
  return XPCDecoder::decode<QString>(value.object());
}

std::optional<qint64> integer(const xpc::WireValue& value) {
  if (value.type() != xpc::Type::int64) return std::nullopt;
  return value.int64Value();
}

std::optional<TokenAndRange> run(const xpc::WireValue& value, TokenKinds& kinds) {
  if (value.type() != xpc::Type::dictionary || value.count() != 3) return std::nullopt;
  std::optional<qint64> length;
  std::optional<qint64> startIndex;
  std::optional<Token> token;
  bool shaped = true;
  value.forEachEntry([&](std::string_view key, const xpc::WireValue& entry) {
    if (key == "length"sv) {
      length = integer(entry);
    } else if (key == "startIndex"sv) {
      startIndex = integer(entry);
    } else if (key == "token"sv && entry.type() == xpc::Type::dictionary) {
      token = kinds.of(entry);
    } else {
      shaped = false;
    }
  });
  if (!shaped || !length || !startIndex || !token) return std::nullopt;
  return TokenAndRange{*token, *startIndex, *length};
}

std::optional<std::vector<TokenAndRange>> runs(const xpc::WireValue& list) {
  if (list.type() != xpc::Type::array) return std::nullopt;
  std::vector<TokenAndRange> runs;
  const std::uint32_t count = list.count();
  runs.reserve(count);
  TokenKinds kinds;
  xpc::WireValue element;
  for (std::uint32_t i = 0; i < count; ++i) {
    element = i == 0 ? list.firstElement() : element.following();
    std::optional<TokenAndRange> one = run(element, kinds);
    if (!one) return std::nullopt;
    runs.push_back(std::move(*one));
  }
  return runs;
}

std::optional<HighlightResult> result(const xpc::WireValue& value) {
  if (value.type() != xpc::Type::dictionary || value.count() != 2) return std::nullopt;
  std::optional<QString> lexerName;
  std::optional<std::vector<TokenAndRange>> tokens;
  bool shaped = true;
  value.forEachEntry([&](std::string_view key, const xpc::WireValue& entry) {
    if (key == "lexerName"sv) {
      lexerName = text(entry);
    } else if (key == "tokens"sv) {
      tokens = runs(entry);
    } else {
      shaped = false;
    }
  });
  if (!shaped || !lexerName || !tokens) return std::nullopt;
  return HighlightResult{std::move(*lexerName), std::move(*tokens)};
}

}  // namespace

xpc::Object HighlightResultCoding::encode(const HighlightResultWithID& result) {
  HighlightResultWriter writer(result.id, result.result.lexerName);
  writer.reserve(result.result.tokens.size());
  for (const TokenAndRange& run : result.result.tokens) writer.append(run);
  return writer.finish();
}

std::optional<HighlightResultWithID> HighlightResultCoding::decode(const xpc::Object& coded) {
  const std::optional<xpc::WireValue> top = xpc::WireValue::of(coded);
  if (!top || top->type() != xpc::Type::dictionary || top->count() != 2) return std::nullopt;
  std::optional<QString> id;
  std::optional<HighlightResult> body;
  bool shaped = true;
  try {
    top->forEachEntry([&](std::string_view key, const xpc::WireValue& entry) {
      if (key == "id"sv) {
        id = text(entry);
      } else if (key == "result"sv) {
        body = result(entry);
      } else {
        shaped = false;
      }
    });
  } catch (const DecodingError&) {
    return std::nullopt;
  }
  if (!shaped || !id || !body) return std::nullopt;
  return HighlightResultWithID{std::move(*id), std::move(*body)};
}

}  // namespace vantry
