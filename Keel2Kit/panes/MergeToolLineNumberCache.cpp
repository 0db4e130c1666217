#include "Keel2Kit/panes/MergeToolLineNumberCache.h"

#include "Keel2Core/compare/SegmentAttributes.h"

#include <algorithm>
#include <limits>

namespace vantry {

namespace {

constexpr qsizetype kMaximumEnd = std::numeric_limits<quint32>::max();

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
    // Only the run's characters: an edit may have left the text in two
    // pieces, and putting the whole text together costs its length.
    const QString characters = text.substring(run).value_or(QString());
    for (qsizetype lineStart = run.location; lineStart < run.end();) {
      const qsizetype found = characters.indexOf(QLatin1Char('\n'), lineStart - run.location);
      const qsizetype feed = found < 0 ? -1 : found + run.location;
      // A run that ends without a line break closes its last line at the
      // run's end, so the next run starts a line of its own.
      const qsizetype lineEnd = feed < 0 || feed >= run.end() ? run.end() : feed + 1;
      append(quint32(lineStart), quint32(lineEnd), numbered);
      lineStart = lineEnd;
    }
    start = run.end();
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
