/*
 * Copies a lexer's runs while they stream to their sink, and later plays them back without lexing.
 * A `Recording` sits between lexer and target; what its `take()` returns goes to `keep()` under a
 * key from `keyOf()`, and `replay()` with an equal key feeds the runs to another sink. The list is
 * ordered by use, so trimming works from its back, while a single delayed call to `dropIdle()`
 * removes entries by age and renews itself as long as entries remain.
 */
#include "services/highlighting/LexedTexts.h"

#include "platform/Allocator.h"
#include "platform/DispatchQueue.h"

#include <QCryptographicHash>

#include <algorithm>
#include <limits>

namespace vantry {

LexedTexts::Recording::Recording(Highlighter::Sink& target)
    : m_target(target), m_lexed(std::make_shared<Lexed>()) {}

LexedTexts::Recording::~Recording() = default;

void LexedTexts::Recording::begin(const QString& lexerName) {
  m_target.begin(lexerName);
  if (m_lexed) m_lexed->m_lexerName = lexerName;
}

void LexedTexts::Recording::append(const TokenAndRange& run) {
  m_target.append(run);
  if (!m_lexed) return;
  constexpr qint64 kLargest = std::numeric_limits<std::uint32_t>::max();
  // A run that does not fit discards the whole copy, since a replay with runs left out would pass
  // for a full answer. The target still gets every run.
  if (run.startIndex < 0 || run.length < 0 || run.startIndex > kLargest || run.length > kLargest ||
      m_lexed->m_runs.size() >= kMaximumRuns) {
    m_lexed.reset();
    return;
  }
  std::vector<Token>& kinds = m_lexed->m_kinds;
  // Runs of one kind often follow each other, and a lexer uses a few dozen.
  std::size_t kind = m_lexed->m_runs.empty() ? 0 : m_lexed->m_runs.back().kind;
  if (kind >= kinds.size() || !(kinds[kind] == run.token)) {
    kind = static_cast<std::size_t>(std::find(kinds.begin(), kinds.end(), run.token) - kinds.begin());
    if (kind == kinds.size()) {
      // Indexes 0 to 65,535 fit the 16 bits, so the 65,537th kind ends the recording.
      if (kinds.size() > std::numeric_limits<std::uint16_t>::max()) {
        m_lexed.reset();
        return;
      }
      kinds.push_back(run.token);
    }
  }
  m_lexed->m_runs.push_back({static_cast<std::uint32_t>(run.startIndex),
                             static_cast<std::uint32_t>(run.length), static_cast<std::uint16_t>(kind)});
}

std::shared_ptr<const LexedTexts::Lexed> LexedTexts::Recording::take() {
  // The spare capacity left by growth would otherwise be held as long as the entry.
  if (m_lexed) m_lexed->m_runs.shrink_to_fit();
  return std::move(m_lexed);
}

void LexedTexts::Lexed::replay(Highlighter::Sink& sink) const {
  sink.begin(m_lexerName);
  for (const Run& run : m_runs) sink.append({m_kinds[run.kind], run.start, run.length});
}

QByteArray LexedTexts::keyOf(const QByteArray& text, const std::optional<QString>& lexerName,
                             const std::optional<QString>& filename) {
  QCryptographicHash hash(QCryptographicHash::Blake2b_256);
  hash.addData(text);
  // Each part with its presence and length, so no two requests share a key.
  for (const std::optional<QString>& part : {lexerName, filename}) {
    const QByteArray bytes = part ? part->toUtf8() : QByteArray();
    // The presence byte tells an unset name from an empty one, as both go on with "0:". The zero
    // byte needs its explicit length, or the view would end before it.
    hash.addData(part ? QByteArrayView("\1") : QByteArrayView("\0", 1));
    hash.addData(QByteArray::number(bytes.size()) + ':');
    hash.addData(bytes);
  }
  return hash.result();
}

bool LexedTexts::replay(const QByteArray& key, Highlighter::Sink& sink) {
  const auto found =
      std::find_if(m_entries.begin(), m_entries.end(), [&](const Entry& entry) { return entry.key == key; });
  if (found == m_entries.end()) return false;
  found->lastUse = std::chrono::steady_clock::now();
  m_entries.splice(m_entries.begin(), m_entries, found);
  m_entries.front().lexed->replay(sink);
  return true;
}

void LexedTexts::keep(const QByteArray& key, std::shared_ptr<const Lexed> lexed) {
  if (!lexed) return;
  m_entries.remove_if([&](const Entry& entry) { return entry.key == key; });
  m_entries.push_front({key, std::move(lexed), std::chrono::steady_clock::now()});
  // With 10 million new runs and 7 million older ones, the older text goes; the newest entry
  // always stays.
  while (m_entries.size() > kMaximumTexts || (m_entries.size() > 1 && runCount() > kMaximumRuns))
    m_entries.pop_back();
  if (m_dropScheduled) return;
  m_dropScheduled = true;
  platform::DispatchQueue::main().asyncAfter(kKeptWhileIdle, [this] { dropIdle(); });
}

void LexedTexts::dropIdle() {
  // Cleared first, so that when the list ends up empty the next `keep()` schedules a look again.
  m_dropScheduled = false;
  const auto now = std::chrono::steady_clock::now();
  const std::size_t before = m_entries.size();
  m_entries.remove_if([&](const Entry& entry) { return now - entry.lastUse >= kKeptWhileIdle; });
  if (m_entries.size() != before) platform::returnFreedMemoryToSystem();
  if (m_entries.empty()) return;
  // The next look comes when the oldest use left is idle long enough.
  const auto oldest =
      std::min_element(m_entries.begin(), m_entries.end(), [](const Entry& a, const Entry& b) {
        return a.lastUse < b.lastUse;
      })->lastUse;
  m_dropScheduled = true;
  // The cast rounds down, so the extra millisecond keeps the call from coming just too early. An
  // entry last used 12 s ago is looked at again in 8.001 s.
  platform::DispatchQueue::main().asyncAfter(
      std::chrono::duration_cast<std::chrono::milliseconds>(oldest + kKeptWhileIdle - now) +
          std::chrono::milliseconds(1),
      [this] { dropIdle(); });
}

std::size_t LexedTexts::runCount() const {
  std::size_t runs = 0;
  for (const Entry& entry : m_entries) runs += entry.lexed->runCount();
  return runs;
}

}  // namespace vantry
