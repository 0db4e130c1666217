#include "Keel2Kit/panes/MergeToolLineNumberCache.h"

#include "Keel2Core/compare/SegmentAttributes.h"

#include <algorithm>

namespace vantry {

void MergeToolLineNumberCache::extendLines(qsizetype index, const platform::AttributedString& text) {
  qsizetype start = lines.empty() ? 0 : lines.back().range.end();
  if (start >= index + 1) return;
  qsizetype next = 1;
  for (auto line = lines.rbegin(); line != lines.rend(); ++line) {
    if (line->lineNumber) {
      next = *line->lineNumber + 1;
      break;
    }
  }
  const qsizetype length = text.length();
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
      LineData line{std::nullopt, platform::TextRange{lineStart, lineEnd - lineStart}};
      if (numbered) line.lineNumber = next++;
      lines.push_back(line);
      lineStart = lineEnd;
    }
    start = run.end();
  }
}

std::optional<size_t> MergeToolLineNumberCache::lineIndex(qsizetype index) const {
  const auto after =
      std::upper_bound(lines.begin(), lines.end(), index,
                       [](qsizetype i, const LineData& line) { return i < line.range.location; });
  if (after == lines.begin()) return std::nullopt;
  const auto found = std::prev(after);
  if (!found->range.contains(index)) return std::nullopt;
  return size_t(found - lines.begin());
}

void MergeToolLineNumberCache::truncate(qsizetype index) {
  if (const auto line = lineIndex(index)) lines.resize(*line);
}

}  // namespace vantry
