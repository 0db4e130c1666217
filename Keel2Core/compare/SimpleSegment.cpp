/*
 * Turns the hunk lines of a delta into runs of lines for each side of a comparison. One walk over
 * the hunks yields an old and a new record per line; makeRawDeltaLines returns these pairs as they
 * are, while makeSimpleSegments splits them into two lists and has segmentsOfSide cut each into
 * runs. Both lists keep a record for a line their side lacks, which is how empty segments arise.
 */
#include "Keel2Core/compare/SimpleSegment.h"

#include "GitCore/diff/Delta.h"
#include "GitCore/repository/ConflictMarkers.h"
#include "Keel2Core/compare/DiffToolData.h"
#include "Keel2Core/compare/RawLineRunIterator.h"

#include <algorithm>

namespace vantry {

using LineType = RawDeltaLine::LineType;

namespace {

bool isHorizontalSpace(QChar c) { return c == u'\t' || c.category() == QChar::Separator_Space; }

LineType markerType(const QString& content, const ConflictMarkers& markers) {
  // The whole first word must equal a marker: if the start marker is "<<<<<<<", then "<<<<<<<
  // ours" matches but "<<<<<<<ours" stays an insertion.
  qsizetype end = 0;
  while (end < content.size() && !isHorizontalSpace(content[end])) ++end;
  const QStringView piece = QStringView(content).first(end);
  if (piece == markers.start) return LineType::conflictStart;
  if (piece == markers.end) return LineType::conflictEnd;
  if (piece == markers.divider) return LineType::conflictDivider;
  if (piece == markers.original) return LineType::conflictOriginal;
  return LineType::insertion;
}

SegmentType segmentType(LineType type) {
  switch (type) {
    case LineType::insertion:
      return SegmentType::insertion;
    case LineType::removal:
      return SegmentType::removal;
    case LineType::conflictContent:
      return SegmentType::conflict;
    default:
      return SegmentType::context;
  }
}

std::vector<SimpleSegment> segmentsOfSide(std::vector<RawDeltaLine> records, bool isNewSide) {
  std::vector<SimpleSegment> segments;
  RawLineRunIterator runs(std::move(records), isNewSide);
  std::int64_t lastLineNumber = 0;
  while (auto run = runs.next()) {
    std::int64_t largest = 0;
    for (RawDeltaLine& record : *run) {
      if (record.lineNumber < 0) {
        record.lineNumber = lastLineNumber + 1;
        record.isEmpty = true;
      } else {
        lastLineNumber = record.lineNumber;
      }
      largest = std::max(largest, record.lineNumber);
    }
    const RawDeltaLine& first = run->front();
    const qsizetype length = first.isEmpty ? 0 : qsizetype(largest - first.lineNumber + 1);
    segments.push_back({segmentType(first.type), {qsizetype(first.lineNumber), length}, first.isEmpty});
  }
  return segments;
}

// Calls `take` with the (old, new) pair of each line of the delta's hunks,
// in delta order.
template <class Take>
void forEachRawDeltaLine(const Delta& delta, bool detectingConflictMarkers, const ConflictMarkers& markers,
                         Take take) {
  std::int64_t offset = 0;
  for (const Hunk& hunk : delta.patch.hunks) {
    for (const Line& line : hunk.lines) {
      const std::int64_t o = line.oldLineNumber;
      const std::int64_t n = line.newLineNumber;
      LineType type = LineType::context;
      switch (line.lineOrigin) {
        case LineOrigin::context:
          type = LineType::context;
          break;
        case LineOrigin::addition:
          type = detectingConflictMarkers ? markerType(line.content, markers) : LineType::insertion;
          break;
        case LineOrigin::deletion:
          type = LineType::removal;
          break;
        case LineOrigin::noEOFNewlineContext:
          // Yields no pair and lowers the numbers of the lines after it by one, so 12 is recorded
          // as 11.
          --offset;
          continue;
        case LineOrigin::addEOFNewLine:
        case LineOrigin::deleteEOFNewLine:
          continue;
      }
      take(RawDeltaLinePair{{type, o + offset, o < 0}, {type, n + offset, n < 0}});
    }
  }
}

}  // namespace

std::vector<RawDeltaLinePair> makeRawDeltaLines(const Delta& delta, bool detectingConflictMarkers,
                                                const ConflictMarkers& markers) {
  std::vector<RawDeltaLinePair> pairs;
  forEachRawDeltaLine(delta, detectingConflictMarkers, markers,
                      [&pairs](const RawDeltaLinePair& pair) { pairs.push_back(pair); });
  return pairs;
}

SimpleSegments makeSimpleSegments(DiffToolData data) {
  // Each side's records are made at their final size, straight from the
  // delta, which goes before the runs are cut: on a large comparison the
  // delta's lines (a copy of each line's text) outweigh everything else.
  size_t lineCount = 0;
  // An upper bound, since the lines about a newline at the end of the file produce no record.
  for (const Hunk& hunk : data.delta.patch.hunks) lineCount += hunk.lines.size();
  std::vector<RawDeltaLine> left;
  std::vector<RawDeltaLine> right;
  left.reserve(lineCount);
  right.reserve(lineCount);
  // With detection off, added lines that look like conflict markers stay insertions.
  forEachRawDeltaLine(data.delta, false, ConflictMarkers::defaultMarkers(),
                      [&](const RawDeltaLinePair& pair) {
                        left.push_back(pair.old);
                        right.push_back(pair.updated);
                      });
  // Swapping with an empty temporary releases the storage here, whereas clear() could keep the
  // capacity. The records hold only a type, a number and a flag, so they outlive the hunks.
  std::vector<Hunk>().swap(data.delta.patch.hunks);
  return {std::move(data.leftContents), std::move(data.rightContents), segmentsOfSide(std::move(left), false),
          segmentsOfSide(std::move(right), true)};
}

}  // namespace vantry
