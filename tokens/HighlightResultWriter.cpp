#include "tokens/HighlightResultWriter.h"

#include "Utilities/XPCEncoder.h"
#include "platform/xpc/Wire.h"

#include <algorithm>
#include <string_view>

namespace vantry {

namespace {

using namespace std::string_view_literals;

// Nesting of a token's coded form at most (a name with a sub-kind:
// {"name": {"_0": {"function": {"_0": "magic"}}}}), of a run holding it, of
// the run list and of the two dictionaries around it.
constexpr int kMaxTokenHeight = 4;
constexpr int kResultHeight = kMaxTokenHeight + 4;
constexpr int kEmptyResultHeight = 2;

// A run's bytes besides its token's: the dictionary's tag and count, its
// three keys and two integers.
constexpr std::size_t kRunBytes = 5 + (4 + 6) + 9 + (4 + 10) + 9 + (4 + 5);
// A token's coded form is mostly one of the short ones.
constexpr std::size_t kTypicalTokenBytes = 40;

}  // namespace

HighlightResultWriter::HighlightResultWriter(const QString& id, const QString& lexerName) {
  m_writer.reserve(64 + 3 * static_cast<std::size_t>(id.size() + lexerName.size()));
  m_top = m_writer.beginDictionary();
  m_writer.writeKey("id"sv);
  m_writer.writeString(id);
  m_writer.writeKey("result"sv);
  m_body = m_writer.beginDictionary();
  m_writer.writeKey("lexerName"sv);
  m_writer.writeString(lexerName);
  m_writer.writeKey("tokens"sv);
  m_list = m_writer.beginArray();
}

void HighlightResultWriter::reserve(std::size_t runs) {
  // Room beyond what one frame carries would never be sent.
  const std::size_t bytes =
      std::min<std::size_t>(runs, xpc::Wire::kMaxFrameLength / kRunBytes) * (kRunBytes + kTypicalTokenBytes);
  m_writer.reserve(std::min<std::size_t>(m_writer.size() + bytes, xpc::Wire::kMaxFrameLength));
}

const std::string& HighlightResultWriter::bytesOf(const Token& token) {
  if (m_lastKind < m_kinds.size() && m_kinds[m_lastKind].first == token) return m_kinds[m_lastKind].second;
  for (std::size_t i = 0; i < m_kinds.size(); ++i) {
    if (m_kinds[i].first == token) {
      m_lastKind = i;
      return m_kinds[i].second;
    }
  }
  const QByteArray frame = xpc::Wire::encodeFrame(XPCEncoder::encode(token));
  const qsizetype prefix = xpc::Wire::kHeaderLength + 1;
  m_kinds.emplace_back(token, std::string(frame.constData() + prefix, frame.size() - prefix));
  m_lastKind = m_kinds.size() - 1;
  return m_kinds.back().second;
}

void HighlightResultWriter::append(const TokenAndRange& run) {
  const std::size_t entry = m_writer.beginDictionary();
  m_writer.writeKey("length"sv);
  m_writer.writeInt64(run.length);
  m_writer.writeKey("startIndex"sv);
  m_writer.writeInt64(run.startIndex);
  m_writer.writeKey("token"sv);
  m_writer.writeEncoded(bytesOf(run.token));
  m_writer.endDictionary(entry, 3);
  ++m_count;
}

xpc::Object HighlightResultWriter::finish() {
  m_writer.endArray(m_list, static_cast<std::uint32_t>(m_count));
  m_writer.endDictionary(m_body, 2);
  m_writer.endDictionary(m_top, 2);
  m_writer.noteDepth(m_count == 0 ? kEmptyResultHeight : kResultHeight);
  return m_writer.finish();
}

}  // namespace vantry
