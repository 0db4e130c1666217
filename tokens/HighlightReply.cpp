#include "tokens/HighlightReply.h"

#include "Utilities/XPCDecoder.h"
#include "platform/xpc/WireValue.h"
#include "tokens/HighlightResultCoding.h"

#include <algorithm>
#include <string>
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

// Unsigned numbers of 7 bits a byte, low bits first; the top bit of a byte
// says another follows.
void writeVarint(std::vector<std::uint8_t>& out, std::uint64_t value) {
  for (; value >= 0x80; value >>= 7) out.push_back(std::uint8_t(value | 0x80));
  out.push_back(std::uint8_t(value));
}

// Reads one varint of `bytes` at `at`, which it moves past it.
std::uint64_t readVarint(const std::vector<std::uint8_t>& bytes, std::size_t& at) {
  std::uint64_t value = 0;
  for (int shift = 0;; shift += 7) {
    const std::uint8_t byte = bytes[at++];
    value |= std::uint64_t(byte & 0x7F) << shift;
    if (byte < 0x80) return value;
  }
}

// A difference modulo 2^64 as a small number when it is small either way.
std::uint64_t zigzag(std::uint64_t value) { return (value << 1) ^ (0 - (value >> 63)); }
std::uint64_t unzigzag(std::uint64_t value) { return (value >> 1) ^ (0 - (value & 1)); }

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
  auto compact = std::make_shared<Runs>();
  compact->bytes.reserve(std::size_t(runs->count()) * 3 + 16);
  // The kind index of each coded form met, by its wire bytes.
  std::vector<std::pair<std::string, std::uint64_t>> forms;
  const std::uint32_t count = runs->count();
  std::uint64_t lastEnd = 0;
  xpc::WireValue element;
  for (std::uint32_t i = 0; i < count; ++i) {
    element = i == 0 ? runs->firstElement() : element.following();
    const std::optional<RunParts> parts = runParts(element);
    if (!parts) return false;
    const std::string_view bytes = parts->token.encoded();
    auto form =
        std::find_if(forms.begin(), forms.end(), [&](const auto& known) { return known.first == bytes; });
    if (form == forms.end()) {
      const Token token = XPCDecoder::decode<Token>(parts->token.object());
      const auto kind = std::find(compact->kinds.begin(), compact->kinds.end(), token);
      const auto index = std::uint64_t(kind - compact->kinds.begin());
      if (kind == compact->kinds.end()) compact->kinds.push_back(token);
      form = forms.emplace(forms.end(), std::string(bytes), index);
    }
    const auto start = std::uint64_t(parts->startIndex.int64Value());
    const auto length = std::uint64_t(parts->length.int64Value());
    writeVarint(compact->bytes, zigzag(start - lastEnd));
    writeVarint(compact->bytes, zigzag(length));
    writeVarint(compact->bytes, form->second);
    lastEnd = start + length;
  }
  compact->bytes.shrink_to_fit();
  m_id = std::move(*id);
  m_lexerName = std::move(*lexerName);
  m_count = count;
  m_runs = std::move(compact);
  return true;
}

std::optional<TokenAndRange> HighlightReply::RunReader::next() {
  if (m_index == m_reply->m_count) return std::nullopt;
  ++m_index;
  const HighlightReply::Runs& runs = *m_reply->m_runs;
  const std::uint64_t start = m_lastEnd + unzigzag(readVarint(runs.bytes, m_at));
  const std::uint64_t length = unzigzag(readVarint(runs.bytes, m_at));
  const std::uint64_t kind = readVarint(runs.bytes, m_at);
  m_lastEnd = start + length;
  return TokenAndRange{runs.kinds[kind], qint64(start), qint64(length)};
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
