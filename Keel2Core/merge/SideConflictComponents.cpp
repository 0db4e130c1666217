#include "Keel2Core/merge/SideConflictComponents.h"

#include "Keel2Core/compare/LineFeeds.h"
#include "Keel2Core/compare/RawLineRunIterator.h"

#include <algorithm>

namespace vantry {

using Component = DeconstructedConflict::Component;
using platform::TextRange;

namespace {

SegmentType segmentType(RawDeltaLine::LineType type) {
  switch (type) {
    case RawDeltaLine::LineType::insertion:
      return SegmentType::insertion;
    case RawDeltaLine::LineType::removal:
      return SegmentType::removal;
    case RawDeltaLine::LineType::conflictContent:
      return SegmentType::conflict;
    default:
      return SegmentType::context;
  }
}

// charRanges over `lineCount` lines whose starts `lineStart` gives by
// 0-based number.
template <class LineStart>
std::vector<TextRange> charRangesOf(const std::vector<TextRange>& lineSpans, qsizetype lineCount,
                                    LineStart&& lineStart) {
  std::vector<TextRange> result;
  if (lineCount == 0) return result;
  for (const TextRange& span : lineSpans) {
    const qsizetype first = std::clamp<qsizetype>(span.location - 1, 0, lineCount - 1);
    const qsizetype last = std::clamp<qsizetype>(span.location + span.length - 1, first, lineCount - 1);
    const qsizetype start = lineStart(first);
    result.push_back({start, lineStart(last) - start});
  }
  return result;
}

// charRanges over the lines of `text` as lineRanges cuts them (one per LF,
// a last one without, the empty one at the end), found by one walk forward
// instead of a table of every line: the spans ask for lines in rising
// order, and one asked for out of order walks again from the start. The
// lines need no counting: the empty line at the end and every line past
// it start at the text's end, so clamping to any larger count gives the
// same starts.
std::vector<TextRange> textCharRanges(const std::vector<TextRange>& lineSpans, const QString& text) {
  const qsizetype lineCount = text.size() + 2;
  std::optional<LineStartCursor> cursor;
  qsizetype lastAsked = -1;
  return charRangesOf(lineSpans, lineCount, [&](qsizetype line) {
    if (!cursor || line < lastAsked) cursor.emplace(text);
    lastAsked = line;
    return cursor->start(line);
  });
}

}  // namespace

std::vector<SimpleSegment> sideConflictSegments(const std::optional<Delta>& delta,
                                                const ConflictMarkers& conflictMarkers, bool isRightSide) {
  std::vector<SimpleSegment> result;
  if (!delta) return result;
  std::vector<RawDeltaLine> lines;
  for (const RawDeltaLinePair& pair : makeRawDeltaLines(*delta, true, conflictMarkers))
    lines.push_back(pair.old);
  RawLineRunIterator grouping(std::move(lines), isRightSide);
  std::int64_t lastLineNumber = 0;
  while (std::optional<std::vector<RawDeltaLine>> group = grouping.next()) {
    if (group->empty()) continue;  // a context group: never a conflict
    std::int64_t largest = 0;
    bool firstEmpty = false;
    std::int64_t first = 0;
    for (size_t i = 0; i < group->size(); ++i) {
      RawDeltaLine line = (*group)[i];
      if (line.lineNumber < 0) {
        line.lineNumber = lastLineNumber + 1;
        line.isEmpty = true;
      } else {
        lastLineNumber = line.lineNumber;
      }
      if (i == 0) {
        first = line.lineNumber;
        firstEmpty = line.isEmpty;
        largest = line.lineNumber;
      }
      largest = std::max(largest, line.lineNumber);
    }
    if (segmentType(group->front().type) != SegmentType::conflict) continue;
    result.push_back({SegmentType::conflict, {first, firstEmpty ? 0 : largest - first + 1}, firstEmpty});
  }
  return result;
}

std::vector<TextRange> charRanges(const std::vector<TextRange>& lineSpans,
                                  const std::vector<TextRange>& lineRanges) {
  return charRangesOf(lineSpans, qsizetype(lineRanges.size()),
                      [&lineRanges](qsizetype line) { return lineRanges[size_t(line)].location; });
}

std::vector<Component> sideComponents(const QString& text, const std::vector<SimpleSegment>& conflictSegments,
                                      const std::vector<TextSlice>& middleParts) {
  std::vector<Component> result;
  // Segments beyond the middle's blocks have no part to place; their lines
  // stay text.
  std::vector<TextRange> spans;
  for (size_t k = 0; k < conflictSegments.size() && k < middleParts.size(); ++k) {
    TextRange span = conflictSegments[k].lineNumberRange;
    if (!spans.empty() && span.location < spans.back().end()) span.location = spans.back().end();
    spans.push_back(span);
  }
  const std::vector<TextRange> ranges = textCharRanges(spans, text);
  if (ranges.empty()) {
    if (!text.isEmpty()) result.push_back(Component::nonConflict(TextSlice(text)));
    return result;
  }
  const QStringView all(text);
  qsizetype cursor = 0;
  for (size_t k = 0; k < ranges.size(); ++k) {
    const qsizetype lo = ranges[k].location;
    const qsizetype hi = ranges[k].end();
    if (lo < 0 || hi > text.size() || lo > hi) continue;
    const QStringView part = middleParts[k].view();
    qsizetype a = hi;
    qsizetype b = hi;
    if (part.isEmpty()) {
      a = b = lo;
    } else if (all.mid(lo, hi - lo) == part) {
      a = lo;
      b = hi;
    } else if (all.mid(lo).startsWith(part)) {
      a = lo;
      b = lo + part.size();
    } else if (const qsizetype found = lo >= cursor ? all.mid(cursor, lo - cursor).lastIndexOf(part) : -1;
               found >= 0) {
      a = cursor + found;
      b = a + part.size();
    } else if (all.left(lo).endsWith(part)) {
      a = lo - part.size();
      b = lo;
    }
    // A part of blank lines found from the line feed that ends a line of
    // text is the side's blank lines one character on, where they stand
    // there: a part always begins at a line start.
    if (a > 0 && a < b && part.front() == QLatin1Char('\n') && all[a - 1] != QLatin1Char('\n') &&
        all.mid(a + 1).startsWith(part)) {
      ++a;
      ++b;
    }
    if (cursor < a) {
      // Text up to a line feed stays a stretch of the side's text; only a
      // gap that needs a line feed of its own becomes a text of its own.
      if (all.mid(cursor, a - cursor).endsWith(QLatin1Char('\n'))) {
        result.push_back(Component::nonConflict(TextSlice(text, cursor, a)));
      } else {
        QString gap = all.mid(cursor, a - cursor).toString();
        gap.append(QLatin1Char('\n'));
        if (part.size() >= 2 && part.front() == QLatin1Char('\n') && a < b) ++a;
        result.push_back(Component::nonConflict(TextSlice(gap)));
      }
    } else if (cursor > a) {
      // The stretch begins in text already handed out: that text is taken
      // back from the non-conflict component that ends at the cursor, so
      // every character stays in one component.
      if (!result.empty() && result.back().kind() == Component::Kind::nonConflict) {
        const TextSlice& last = result.back().text();
        const qsizetype taken = std::min(cursor - a, last.size());
        result.back() = Component::nonConflict(TextSlice(last.base, last.start, last.end - taken));
        a = cursor - taken;
      } else {
        a = cursor;
      }
      b = std::max(a, b);
    }
    result.push_back(Component::sideConflict(TextSlice(text, a, b), part.isEmpty()));
    cursor = b;
  }
  if (cursor < text.size()) result.push_back(Component::nonConflict(TextSlice(text, cursor, text.size())));
  return result;
}

}  // namespace vantry
