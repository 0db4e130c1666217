#include "Keel2Kit/panes/GutterLineCount.h"

#include <algorithm>
#include <cstdint>

namespace vantry {

namespace {

bool breaksLine(char16_t u) { return (u >= 0x0A && u <= 0x0D) || u == 0x85 || u == 0x2028 || u == 0x2029; }

// Calls `other(position)` for every break but LF in `pieces`, which start at
// `offset` and are followed by `after` (0 at the end of the text), and
// answers the line feeds among them. Read a block at a time without
// branches, so that the loop runs many characters a step: only a block
// that holds some other break is looked at character by character.
template <class Other>
qsizetype scan(std::pair<QStringView, QStringView> pieces, qsizetype offset, char16_t after, Other other) {
  constexpr qsizetype kBlock = 64;
  qsizetype lineFeeds = 0;
  const QStringView parts[] = {pieces.first, pieces.second};
  for (int part = 0; part < 2; ++part) {
    const char16_t* chars = parts[part].utf16();
    const qsizetype size = parts[part].size();
    const char16_t next = part == 0 && !parts[1].isEmpty() ? parts[1].front().unicode() : after;
    for (qsizetype from = 0; from < size; from += kBlock) {
      const qsizetype to = std::min(size, from + kBlock);
      std::uint16_t feeds = 0;
      std::uint16_t others = 0;
      for (qsizetype i = from; i < to; ++i) {
        const char16_t u = chars[i];
        feeds += std::uint16_t(u == u'\n');
        others |= std::uint16_t(char16_t(u - 0x0B) <= 2) | std::uint16_t(u == 0x85) |
                  std::uint16_t(char16_t(u | 1) == 0x2029);
      }
      lineFeeds += feeds;
      if (!others) continue;
      for (qsizetype i = from; i < to; ++i) {
        const char16_t u = chars[i];
        if (u == u'\r') {
          if ((i + 1 < size ? chars[i + 1] : next) != u'\n') other(offset + i);
        } else if (u != u'\n' && breaksLine(u)) {
          other(offset + i);
        }
      }
    }
    offset += size;
  }
  return lineFeeds;
}

}  // namespace

void GutterLineCount::count(std::pair<QStringView, QStringView> pieces) {
  m_otherBreaks.clear();
  m_lineFeeds = scan(pieces, 0, 0, [this](qsizetype at) { m_otherBreaks.push_back(at); });
  const QStringView last = pieces.second.isEmpty() ? pieces.first : pieces.second;
  m_endsInsideALine = !last.isEmpty() && !breaksLine(last.back().unicode());
}

void GutterLineCount::update(const platform::AttributedString& text, platform::TextRange range,
                             qsizetype delta, qsizetype lineFeeds) {
  const qsizetype length = text.length();
  // A CR just before the edit may have gained or lost the LF after it.
  const qsizetype from = std::max<qsizetype>(0, range.location - 1);
  const qsizetype replacedEnd = range.end() - delta;
  const auto first = std::lower_bound(m_otherBreaks.begin(), m_otherBreaks.end(), from);
  const auto beyond = std::lower_bound(first, m_otherBreaks.end(), replacedEnd);
  for (auto moved = beyond; moved != m_otherBreaks.end(); ++moved) *moved += delta;
  std::vector<qsizetype> found;
  const qsizetype to = std::min(length, range.end());
  if (to > from) {
    // With the character after the edit, which tells whether a CR it ends
    // with stands alone; that character's own break is kept already.
    const qsizetype end = std::min(length, to + 1);
    scan(text.textPieces(platform::TextRange{from, end - from}), from, 0, [&](qsizetype at) {
      if (at < to) found.push_back(at);
    });
  }
  const auto at = m_otherBreaks.erase(first, beyond);
  m_otherBreaks.insert(at, found.begin(), found.end());
  m_lineFeeds = lineFeeds;
  if (length == 0) {
    m_endsInsideALine = false;
    return;
  }
  const auto [before, after] = text.textPieces(platform::TextRange{length - 1, 1});
  m_endsInsideALine = !breaksLine((before.isEmpty() ? after : before).front().unicode());
}

}  // namespace vantry
