#include "tokens/HighlightReply.h"

#include "Utilities/XPCDecoder.h"
#include "tokens/HighlightResultCoding.h"

#include <string_view>

namespace vantry {

namespace {

using namespace std::string_view_literals;

std::optional<QString> text(const xpc::WireValue& value) {
  if (value.type() != xpc::Type::string) return std::nullopt;
  return XPCDecoder::decode<QString>(value.object());
}

// The parts of a run in the order the coded form keeps its keys.
struct RunParts {
  xpc::WireValue length;
  xpc::WireValue startIndex;
  xpc::WireValue token;
};

// The parts of a run of exactly the coded shape; none for another.
std::optional<RunParts> runParts(const xpc::WireValue& value) {
  if (value.type() != xpc::Type::dictionary || value.count() != 3) return std::nullopt;
  RunParts parts;
  int index = 0;
  bool shaped = true;
  value.forEachEntry([&](std::string_view key, const xpc::WireValue& entry) {
    static constexpr std::string_view kKeys[] = {"length"sv, "startIndex"sv, "token"sv};
    shaped = shaped && key == kKeys[index];
    (index == 0 ? parts.length : index == 1 ? parts.startIndex : parts.token) = entry;
    ++index;
  });
  if (!shaped || parts.length.type() != xpc::Type::int64 || parts.startIndex.type() != xpc::Type::int64 ||
      parts.token.type() != xpc::Type::dictionary) {
    return std::nullopt;
  }
  return parts;
}

}  // namespace

HighlightReply HighlightReply::read(const xpc::Object& coded) {
  HighlightReply reply;
  try {
    if (reply.readShaped(coded)) return reply;
  } catch (const DecodingError&) {
    // A token the value coder does not read: its own reading reports it.
  }
  // Another shape, which the value coder may still accept: its result is
  // coded again in the one shape the runs are read from.
  return HighlightReply(XPCDecoder::decode<HighlightResultWithID>(coded));
}

HighlightReply::HighlightReply(const HighlightResultWithID& result) {
  if (!readShaped(HighlightResultCoding::encode(result))) {
    qFatal("A highlight result's own coded form does not read back");
  }
}

bool HighlightReply::readShaped(const xpc::Object& coded) {
  const std::optional<xpc::WireValue> top = xpc::WireValue::of(coded);
  if (!top || top->type() != xpc::Type::dictionary || top->count() != 2) return false;
  std::optional<QString> id;
  std::optional<xpc::WireValue> body;
  bool shaped = true;
  top->forEachEntry([&](std::string_view key, const xpc::WireValue& entry) {
    if (key == "id"sv) {
      id = text(entry);
    } else if (key == "result"sv && entry.type() == xpc::Type::dictionary && entry.count() == 2) {
      body = entry;
    } else {
      shaped = false;
    }
  });
  if (!shaped || !id || !body) return false;
  std::optional<QString> lexerName;
  std::optional<xpc::WireValue> runs;
  body->forEachEntry([&](std::string_view key, const xpc::WireValue& entry) {
    if (key == "lexerName"sv) {
      lexerName = text(entry);
    } else if (key == "tokens"sv && entry.type() == xpc::Type::array) {
      runs = entry;
    } else {
      shaped = false;
    }
  });
  if (!shaped || !lexerName || !runs) return false;

  // Every run is checked here, so that reading them later cannot fail and
  // a malformed reply is refused whole rather than applied in part.
  auto kinds = std::make_shared<Kinds>();
  const std::uint32_t count = runs->count();
  xpc::WireValue element;
  for (std::uint32_t i = 0; i < count; ++i) {
    element = i == 0 ? runs->firstElement() : element.following();
    const std::optional<RunParts> parts = runParts(element);
    if (!parts) return false;
    const std::string_view bytes = parts->token.encoded();
    bool known = false;
    for (const auto& kind : *kinds) known = known || kind.first == bytes;
    if (!known) kinds->emplace_back(std::string(bytes), XPCDecoder::decode<Token>(parts->token.object()));
  }
  m_coded = coded;
  m_id = std::move(*id);
  m_lexerName = std::move(*lexerName);
  m_runs = *runs;
  m_count = count;
  m_kinds = std::move(kinds);
  return true;
}

const Token& HighlightReply::kindOf(std::string_view bytes) const {
  for (const auto& [form, token] : *m_kinds) {
    if (form == bytes) return token;
  }
  qFatal("A highlight reply's run holds a token it was not read with");
}

std::optional<TokenAndRange> HighlightReply::RunReader::next() {
  if (m_index == m_reply->m_count) return std::nullopt;
  m_element = m_index == 0 ? m_reply->m_runs.firstElement() : m_element.following();
  ++m_index;
  // The shape was checked when the reply was read.
  const RunParts parts = *runParts(m_element);
  return TokenAndRange{m_reply->kindOf(parts.token.encoded()), parts.startIndex.int64Value(),
                       parts.length.int64Value()};
}

std::vector<TokenAndRange> HighlightReply::runs() const {
  std::vector<TokenAndRange> runs;
  runs.reserve(m_count);
  RunReader reader = runReader();
  while (std::optional<TokenAndRange> run = reader.next()) runs.push_back(*run);
  return runs;
}

HighlightResultWithID HighlightReply::result() const { return {m_id, {m_lexerName, runs()}}; }

}  // namespace vantry
