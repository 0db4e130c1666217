#include "tokens/HighlightResultWriter.h"

#include "Utilities/XPCEncoder.h"
#include "platform/xpc/ArrayProducer.h"
#include "platform/xpc/Wire.h"
#include "tokens/PackedRuns.h"

#include <algorithm>
#include <limits>
#include <string_view>

namespace vantry {

namespace {

// Nesting of a token's coded form at most (a name with a sub-kind:
// {"name": {"_0": {"function": {"_0": "magic"}}}}), and of a run holding it.
constexpr int kMaxTokenHeight = 4;
constexpr int kRunHeight = kMaxTokenHeight + 1;

// A run's wire bytes: its dictionary and keys, its two integers at
// `kLengthAt` and `kStartAt`, then its token from `kTokenAt` on.
constexpr std::size_t kLengthAt = 16;
constexpr std::size_t kStartAt = 39;
constexpr std::size_t kTokenAt = 56;

// The bytes of a run before its token, its integers zero.
const std::string& runHead() {
  // Never destroyed: a reader or writer thread may still use it while the
  // process runs its exit handlers.
  static const std::string& bytes = *new std::string([] {
    xpc::Object run = xpc::Object::createDictionary();
    run.dictionarySetValue(QByteArray("length"), xpc::Object::createInt64(0));
    run.dictionarySetValue(QByteArray("startIndex"), xpc::Object::createInt64(0));
    run.dictionarySetValue(QByteArray("token"), xpc::Object::createNull());
    const QByteArray frame = xpc::Wire::encodeFrame(run);
    return std::string(frame.constData() + xpc::Wire::kHeaderLength + 1, kTokenAt);
  }());
  return bytes;
}

void putInt64(char* at, std::int64_t value) {
  for (int i = 0; i < 8; ++i) at[i] = char(std::uint64_t(value) >> (8 * i));
}

// Wire bytes are handed on in pieces of about this many.
constexpr std::size_t kPiece = 64 * 1024;

}  // namespace

class HighlightResultWriter::RunList final : public xpc::ArrayProducer {
 public:
  void reserve(std::size_t runs) { m_packed.reserve(runs); }
  void append(const TokenAndRange& run, std::uint64_t kind) {
    m_packed.append(std::uint64_t(run.startIndex), std::uint64_t(run.length), kind);
    m_size += kTokenAt + m_kinds[kind].size();
    ++m_count;
  }
  std::uint64_t addKind(std::string bytes) {
    m_kinds.push_back(std::move(bytes));
    return m_kinds.size() - 1;
  }
  void finish() { m_packed.shrinkToFit(); }

  std::uint32_t count() const override {
    // More runs than a count holds do not fit a frame either; encoding
    // refuses the size first.
    return std::uint32_t(std::min<std::size_t>(m_count, std::numeric_limits<std::uint32_t>::max()));
  }
  std::size_t runs() const { return m_count; }
  std::uint64_t encodedSize() const override { return m_size; }
  int height() const override { return kRunHeight; }

  bool write(const std::function<bool(std::string_view piece)>& out) const override {
    const std::string& head = runHead();
    std::string piece;
    piece.reserve(kPiece + 256);
    PackedRuns::Reader reader(m_packed);
    for (std::size_t i = 0; i < m_count; ++i) {
      std::uint64_t start = 0;
      std::uint64_t length = 0;
      std::uint64_t kind = 0;
      reader.next(start, length, kind);
      const std::string& token = m_kinds[kind];
      const std::size_t begin = piece.size();
      piece += head;
      putInt64(piece.data() + begin + kLengthAt, std::int64_t(length));
      putInt64(piece.data() + begin + kStartAt, std::int64_t(start));
      piece += token;
      if (piece.size() >= kPiece) {
        if (!out(piece)) return false;
        piece.clear();
      }
    }
    return piece.empty() || out(piece);
  }

 private:
  PackedRuns m_packed;
  std::vector<std::string> m_kinds;  // each kind's token in wire form
  std::uint64_t m_size = 0;
  std::size_t m_count = 0;
};

HighlightResultWriter::HighlightResultWriter(const QString& id, const QString& lexerName)
    : m_id(id), m_lexerName(lexerName), m_runs(std::make_shared<RunList>()) {}

HighlightResultWriter::~HighlightResultWriter() = default;

void HighlightResultWriter::reserve(std::size_t runs) {
  // Room beyond what one frame carries would never be sent.
  m_runs->reserve(std::min<std::size_t>(runs, xpc::Wire::kMaxArrivingFrameLength / kTokenAt));
}

std::size_t HighlightResultWriter::count() const { return m_runs->runs(); }

std::uint64_t HighlightResultWriter::kindOf(const Token& token) {
  if (m_lastKind < m_kinds.size() && m_kinds[m_lastKind] == token) return m_lastKind;
  const auto known = std::find(m_kinds.begin(), m_kinds.end(), token);
  if (known != m_kinds.end()) {
    m_lastKind = std::size_t(known - m_kinds.begin());
    return m_lastKind;
  }
  const QByteArray frame = xpc::Wire::encodeFrame(XPCEncoder::encode(token));
  const qsizetype prefix = xpc::Wire::kHeaderLength + 1;
  m_kinds.push_back(token);
  m_lastKind = m_runs->addKind(std::string(frame.constData() + prefix, std::size_t(frame.size() - prefix)));
  return m_lastKind;
}

void HighlightResultWriter::append(const TokenAndRange& run) { m_runs->append(run, kindOf(run.token)); }

xpc::Object HighlightResultWriter::finish() {
  m_runs->finish();
  xpc::Object result = xpc::Object::createDictionary();
  result.dictionarySetValue(QByteArray("lexerName"), xpc::Object::createString(m_lexerName));
  result.dictionarySetValue(QByteArray("tokens"), xpc::Object::createProducedArray(std::move(m_runs)));
  xpc::Object coded = xpc::Object::createDictionary();
  coded.dictionarySetValue(QByteArray("id"), xpc::Object::createString(m_id));
  coded.dictionarySetValue(QByteArray("result"), result);
  return coded;
}

}  // namespace vantry
