#include "Keel2Kit/panes/MergeToolLineNumberCache.h"

#include "Keel2Core/compare/SegmentAttributes.h"

#include <algorithm>
#include <limits>

namespace vantry {

namespace {

constexpr qsizetype kMaximumEnd = std::numeric_limits<quint32>::max();
// How far beyond the asked-for line a run is cut into lines, in UTF-16 units:
// a screen of lines and more, not the rest of a long segment (a text not
// compared yet is one).
constexpr qsizetype kLookAhead = 64 * 1024;
// The run's characters are read a piece at a time.
constexpr qsizetype kPieceLength = 16 * 1024;

}  // namespace

MergeToolLineNumberCache::LineData MergeToolLineNumberCache::line(size_t index) const {
  const quint32 start = m_starts[index];
  const quint32 end = index + 1 < m_starts.size() ? m_starts[index + 1] : m_end;
  LineData data{std::nullopt, platform::TextRange{qsizetype(start), qsizetype(end - start)}};
  const auto after = std::upper_bound(m_unnumbered.begin(), m_unnumbered.end(), index,
                                      [](size_t i, const Unnumbered& run) { return i < run.firstLine; });
  qsizetype unnumberedBefore = 0;
  if (after != m_unnumbered.begin()) {
    const Unnumbered& run = *std::prev(after);
    if (index < size_t(run.firstLine) + run.count) return data;
    unnumberedBefore = qsizetype(run.before) + run.count;
  }
  data.lineNumber = qsizetype(index) + 1 - unnumberedBefore;
  return data;
}

void MergeToolLineNumberCache::append(quint32 start, quint32 end, bool numbered) {
  const auto line = quint32(m_starts.size());
  m_starts.push_back(start);
  m_end = end;
  if (numbered) return;
  if (!m_unnumbered.empty() && m_unnumbered.back().firstLine + m_unnumbered.back().count == line) {
    ++m_unnumbered.back().count;
    return;
  }
  const quint32 before = m_unnumbered.empty() ? 0 : m_unnumbered.back().before + m_unnumbered.back().count;
  m_unnumbered.push_back({line, 1, before});
}

void MergeToolLineNumberCache::extendLines(qsizetype index, const platform::AttributedString& text) {
  qsizetype start = qsizetype(m_end);
  if (start >= index + 1) return;
  const qsizetype length = std::min(text.length(), kMaximumEnd);
  while (start < index + 1 && start < length) {
    platform::TextRange run;
    const auto segment = keel2SegmentAt(text, start, &run, platform::TextRange{start, length - start});
    if (!segment || run.isEmpty()) break;
    const bool numbered = !isEmptySegmentAt(text, run.location) && !isOutOfPlaceSegmentAt(text, run.location);
    // Only pieces of the run's characters: an edit may have left the text in
    // two pieces, and putting the whole text together costs its length.
    QString piece;
    qsizetype pieceStart = run.location;
    const auto nextFeed = [&](qsizetype from) -> qsizetype {
      for (;;) {
        if (from < pieceStart + piece.size()) {
          const qsizetype found = piece.indexOf(QLatin1Char('\n'), from - pieceStart);
          if (found >= 0) return pieceStart + found;
          from = pieceStart + piece.size();
        }
        if (from >= run.end()) return -1;
        const qsizetype end = std::min(run.end(), from + kPieceLength);
        // A piece never ends between the halves of a surrogate pair.
        std::optional<QString> next = text.substring({from, end - from});
        if (!next && end < run.end()) next = text.substring({from, end + 1 - from});
        if (!next || next->isEmpty()) return -1;
        pieceStart = from;
        piece = std::move(*next);
      }
    };
    for (qsizetype lineStart = run.location; lineStart < run.end() && lineStart <= index + kLookAhead;) {
      const qsizetype feed = nextFeed(lineStart);
      // A run that ends without a line break closes its last line at the
      // run's end, so the next run starts a line of its own.
      const qsizetype lineEnd = feed < 0 ? run.end() : feed + 1;
      append(quint32(lineStart), quint32(lineEnd), numbered);
      lineStart = lineEnd;
    }
    start = qsizetype(m_end);
  }
}

std::optional<size_t> MergeToolLineNumberCache::lineIndex(qsizetype index) const {
  if (index < 0 || index >= qsizetype(m_end)) return std::nullopt;
  const auto after = std::upper_bound(m_starts.begin(), m_starts.end(), quint32(index));
  if (after == m_starts.begin()) return std::nullopt;
  return size_t(after - m_starts.begin()) - 1;
}

void MergeToolLineNumberCache::truncate(qsizetype index) {
  const auto found = lineIndex(index);
  if (!found) return;
  const auto line = quint32(*found);
  m_end = m_starts[*found];
  m_starts.resize(*found);
  while (!m_unnumbered.empty() && m_unnumbered.back().firstLine >= line) m_unnumbered.pop_back();
  if (!m_unnumbered.empty()) {
    Unnumbered& last = m_unnumbered.back();
    last.count = std::min(last.count, line - last.firstLine);
  }
}

}  // namespace vantry
