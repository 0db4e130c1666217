#include "tokens/HighlightReply.h"

#include "Utilities/XPCDecoder.h"
#include "platform/xpc/Wire.h"
#include "platform/xpc/WireStream.h"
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

}  // namespace

// Turns runs into the compact form one by one, each token's coded form
// decoded once.
class HighlightReply::RunsBuilder {
 public:
  explicit RunsBuilder(std::uint32_t count) : m_runs(std::make_shared<Runs>()) {
    m_runs->packed.reserve(count);
  }

  // `token` is the wire bytes of the run's token; `decode` makes its token
  // the first time they are met, and may throw the value coder's error.
  template <class Decode>
  void add(std::int64_t startIndex, std::int64_t length, std::string_view token, const Decode& decode) {
    auto form =
        std::find_if(m_forms.begin(), m_forms.end(), [&](const auto& known) { return known.first == token; });
    if (form == m_forms.end()) {
      const Token decoded = decode();
      const auto kind = std::find(m_runs->kinds.begin(), m_runs->kinds.end(), decoded);
      const auto index = std::uint64_t(kind - m_runs->kinds.begin());
      if (kind == m_runs->kinds.end()) m_runs->kinds.push_back(decoded);
      form = m_forms.emplace(m_forms.end(), std::string(token), index);
    }
    append(startIndex, length, form->second);
  }

  void add(const TokenAndRange& run) {
    const auto kind = std::find(m_runs->kinds.begin(), m_runs->kinds.end(), run.token);
    const auto index = std::uint64_t(kind - m_runs->kinds.begin());
    if (kind == m_runs->kinds.end()) m_runs->kinds.push_back(run.token);
    append(run.startIndex, run.length, index);
  }

  std::shared_ptr<const Runs> finish() {
    m_runs->packed.shrinkToFit();
    return std::move(m_runs);
  }

 private:
  std::shared_ptr<Runs> m_runs;
  // The kind index of each coded form met, by its wire bytes.
  std::vector<std::pair<std::string, std::uint64_t>> m_forms;

  void append(std::int64_t startIndex, std::int64_t length, std::uint64_t kind) {
    m_runs->packed.append(std::uint64_t(startIndex), std::uint64_t(length), kind);
  }
};

std::optional<HighlightReply> HighlightReply::readArriving(xpc::WireStream& stream) {
  const std::size_t level = stream.level();
  HighlightReply reply;
  try {
    if (reply.readShaped(stream)) return reply;
  } catch (const DecodingError&) {
    // A token the value coder does not read: the whole reply is refused.
  }
  if (stream.level() > level) {
    stream.leaveTo(level);
  } else {
    stream.skipValue();
  }
  return std::nullopt;
}

namespace {

// A run's wire bytes in the exact coded shape: its dictionary and keys,
// its two integers at `kLengthAt` and `kStartAt`, and its token from
// `kTokenAt` on.
constexpr std::size_t kLengthAt = 16;
constexpr std::size_t kStartAt = 39;
constexpr std::size_t kTokenAt = 56;

// The bytes of a run of the coded shape around its integers, the token's
// first (its tag) included.
const std::string& runTemplate() {
  // Never destroyed: a reader or writer thread may still use it while the
  // process runs its exit handlers.
  static const std::string& bytes = *new std::string([] {
    xpc::Object run = xpc::Object::createDictionary();
    run.dictionarySetValue(QByteArray("length"), xpc::Object::createInt64(0));
    run.dictionarySetValue(QByteArray("startIndex"), xpc::Object::createInt64(0));
    run.dictionarySetValue(QByteArray("token"), xpc::Object::createDictionary());
    const QByteArray frame = xpc::Wire::encodeFrame(run);
    return std::string(frame.constData() + xpc::Wire::kHeaderLength + 1, kTokenAt + 1);
  }());
  return bytes;
}

std::int64_t int64At(const std::string& bytes, std::size_t at) {
  std::uint64_t value = 0;
  for (int i = 7; i >= 0; --i) value = value << 8 | std::uint8_t(bytes[at + std::size_t(i)]);
  return std::int64_t(value);
}

// What a reply that was moved from reads: nothing.
const PackedRuns& noRuns() {
  static const PackedRuns& none = *new PackedRuns();
  return none;
}

xpc::Object decodedValue(std::string_view bytes) {
  QByteArray payload(1, char(xpc::Wire::kVersion));
  payload.append(bytes.data(), qsizetype(bytes.size()));
  return xpc::Wire::decodePayload(payload);
}

}  // namespace

bool HighlightReply::readShaped(xpc::WireStream& stream) {
  QByteArray id;
  QByteArray lexerName;
  std::uint32_t count = 0;
  if (!stream.enterDictionary(2) || !stream.readKey("id"sv) || !stream.readString(id) ||
      !stream.readKey("result"sv) || !stream.enterDictionary(2) || !stream.readKey("lexerName"sv) ||
      !stream.readString(lexerName) || !stream.readKey("tokens"sv) || !stream.enterArray(count)) {
    return false;
  }
  const std::string& shape = runTemplate();
  const std::string_view expected(shape);
  RunsBuilder builder(count);
  std::string run;
  for (std::uint32_t i = 0; i < count; ++i) {
    // A run is a few dozen bytes: taken whole, it is matched against the
    // coded shape at once.
    stream.readEncoded(run);
    const std::string_view bytes(run);
    if (bytes.size() > kTokenAt && bytes.substr(0, kLengthAt) == expected.substr(0, kLengthAt) &&
        bytes.substr(kLengthAt + 8, kStartAt - kLengthAt - 8) ==
            expected.substr(kLengthAt + 8, kStartAt - kLengthAt - 8) &&
        bytes.substr(kStartAt + 8, kTokenAt + 1 - kStartAt - 8) ==
            expected.substr(kStartAt + 8, kTokenAt + 1 - kStartAt - 8)) {
      const std::string_view token = bytes.substr(kTokenAt);
      builder.add(int64At(run, kStartAt), int64At(run, kLengthAt), token,
                  [&] { return XPCDecoder::decode<Token>(decodedValue(token)); });
    } else {
      // Another shape the value coder may still accept, as it does for a
      // reply read whole.
      builder.add(XPCDecoder::decode<TokenAndRange>(decodedValue(bytes)));
    }
  }
  if (!stream.leave() || !stream.leave() || !stream.leave()) return false;
  m_id = XPCDecoder::decode<QString>(xpc::Object::createString(id));
  m_lexerName = XPCDecoder::decode<QString>(xpc::Object::createString(lexerName));
  m_count = count;
  m_runs = builder.finish();
  return true;
}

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
  const std::uint32_t count = runs->count();
  RunsBuilder builder(count);
  xpc::WireValue element;
  for (std::uint32_t i = 0; i < count; ++i) {
    element = i == 0 ? runs->firstElement() : element.following();
    const std::optional<RunParts> parts = runParts(element);
    if (!parts) return false;
    builder.add(parts->startIndex.int64Value(), parts->length.int64Value(), parts->token.encoded(),
                [&] { return XPCDecoder::decode<Token>(parts->token.object()); });
  }
  m_id = std::move(*id);
  m_lexerName = std::move(*lexerName);
  m_count = count;
  m_runs = builder.finish();
  return true;
}

HighlightReply::RunReader::RunReader(const HighlightReply& reply)
    : m_reply(&reply), m_packed(reply.m_runs ? reply.m_runs->packed : noRuns()) {}

std::optional<TokenAndRange> HighlightReply::RunReader::next() {
  if (m_index == m_reply->m_count) return std::nullopt;
  ++m_index;
  std::uint64_t start = 0;
  std::uint64_t length = 0;
  std::uint64_t kind = 0;
  m_packed.next(start, length, kind);
  return TokenAndRange{m_reply->m_runs->kinds[kind], qint64(start), qint64(length)};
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
